import QtQuick
import Velorin

// The placeholder of a list with nothing to show.
Column {
    objectName: "emptyView"
    spacing: 12
    Text {
        anchors.horizontalCenter: parent.horizontalCenter
        font.family: AppIcons.fontFamily
        font.pixelSize: 64
        color: "#FF9E9E9E"
        text: AppIcons.emptyList
    }
    Text {
        objectName: "emptyViewText"
        anchors.horizontalCenter: parent.horizontalCenter
        font.pixelSize: 16
        color: "#FF9E9E9E"
        text: AppTexts.emptyListText
    }
}
