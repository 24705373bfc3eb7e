import QtQuick
import Velorin

// One song of a finder page: its title line, added time, extra lines, the path box and a row
// of buttons. The page fills `lines`, `pathBox` and `buttons`.
Rectangle {
    id: card
    property string title
    property int titleLines: 1
    property string timeText
    default property alias lines: linesColumn.data
    property alias pathBox: pathSlot.data
    property alias buttons: buttonRow.data
    property alias trailingButtons: trailingRow.data
    width: parent ? parent.width : 400
    height: body.height + 24
    radius: 10
    color: AppTheme.surfaceVariant

    Column {
        id: body
        x: 14
        y: 12
        width: parent.width - 28
        spacing: 8
        Text {
            objectName: "finderCardTitle"
            width: parent.width
            wrapMode: Text.Wrap
            maximumLineCount: card.titleLines
            elide: Text.ElideRight
            textFormat: Text.PlainText
            font.pixelSize: 16
            font.bold: true
            color: AppTheme.onSurface
            text: card.title
        }
        Row {
            visible: card.timeText.length > 0
            spacing: 6
            Text {
                anchors.verticalCenter: parent.verticalCenter
                font.family: AppIcons.fontFamily
                font.pixelSize: 16
                color: AppTheme.onSurfaceVariant
                text: AppIcons.glyph("schedule")
            }
            Text {
                anchors.verticalCenter: parent.verticalCenter
                font.pixelSize: 13
                color: AppTheme.onSurfaceVariant
                text: card.timeText
            }
        }
        Column {
            id: linesColumn
            width: parent.width
            spacing: 4
        }
        Item {
            id: pathSlot
            width: parent.width
            height: childrenRect.height
        }
        Item {
            width: parent.width
            height: 40
            Row { id: buttonRow; spacing: 4; anchors.left: parent.left }
            Row { id: trailingRow; spacing: 4; anchors.right: parent.right }
        }
    }
}
