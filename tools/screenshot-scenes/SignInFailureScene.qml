import QtQuick
import Velorin

// A sign-in whose host does not answer.
SignInPage {
    anchors.fill: parent
    Component.onCompleted: {
        controller.selectServerType(0)
        controller.login("http://127.0.0.1:1/", "", "ann", "pw")
    }
}
