import QtQuick
import Velorin

// A titled group of settings tiles on a rounded card.
Column {
    id: section
    property string title
    property alias headerItems: headerSlot.data
    default property alias tiles: card.data
    width: parent ? parent.width : 400
    spacing: 6
    Item {
        width: parent.width
        height: section.title.length > 0 ? 26 : 0
        visible: height > 0
        Text {
            objectName: "sectionTitle"
            anchors.left: parent.left
            anchors.leftMargin: 4
            anchors.verticalCenter: parent.verticalCenter
            text: section.title
            textFormat: Text.PlainText
            font.pixelSize: 14
            // TV pages lie on a dark ground in both themes
            color: AppFlags.tvMode ? Qt.rgba(1, 1, 1, 0.7) : AppTheme.onSurfaceVariant
        }
        Row {
            id: headerSlot
            anchors.right: parent.right
            anchors.rightMargin: 4
            anchors.verticalCenter: parent.verticalCenter
        }
    }
    Rectangle {
        width: parent.width
        height: card.height
        radius: 10
        color: AppTheme.surfaceVariant
        Column {
            id: card
            width: parent.width
        }
    }
}
