import QtQuick
import Velorin

// The router's page for a location that matches no route.
Item {
    id: page
    objectName: "routeErrorPage"
    property string location
    Column {
        anchors.centerIn: parent
        spacing: 8
        EmptyView { anchors.horizontalCenter: parent.horizontalCenter }
        Text {
            anchors.horizontalCenter: parent.horizontalCenter
            textFormat: Text.PlainText
            font.pixelSize: 12
            color: "#FF9E9E9E"
            text: page.location
        }
    }
}
