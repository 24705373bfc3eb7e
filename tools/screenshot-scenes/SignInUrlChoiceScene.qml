import QtQuick
import Velorin

// A Jellyfin address without scheme or port: the four candidate addresses to choose from.
SignInPage {
    anchors.fill: parent
    Component.onCompleted: {
        controller.selectServerType(2)
        controller.login("music.example.lan", "", "ann", "pw")
    }
}
