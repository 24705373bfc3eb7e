import QtQuick
import Velorin

// The large letter shown beside the index strip while it is dragged, with an arrow pointing at it.
Item {
    id: bubble
    objectName: "indexBubble"
    property string letter
    width: 80
    height: 80

    Rectangle {
        anchors.fill: parent
        radius: 5
        color: "#8A000000"
        Text {
            anchors.centerIn: parent
            font.pixelSize: 32
            textFormat: Text.PlainText
            color: "white"
            text: bubble.letter
        }
    }
    Text {
        objectName: "indexBubbleArrow"
        x: bubble.width + 17.5 - width
        y: 25
        width: 30
        height: 30
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
        font.family: AppIcons.fontFamily
        font.pixelSize: 30
        color: "#8A000000"
        text: AppIcons.glyph("arrow_right")
    }
}
