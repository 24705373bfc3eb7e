import QtQuick
import Velorin

Item {
    Component.onCompleted: PopupLayer.show("MobileNetworkPrompt")
}
