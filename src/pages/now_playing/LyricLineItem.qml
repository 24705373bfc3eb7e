import QtQuick
import Velorin

// One line of a lyric reader in the lyric view's style: the current line 2 px larger, bold and
// in its colour, the others faded; the translation 2 px smaller under its line, 25 px apart.
Column {
    id: line
    property string text
    property string translation
    property bool current: false
    property color currentColor: AppTheme.primary
    property color otherColor: "white"
    property real size: PlayerColors.lyricTextSize()
    property int alignment: Text.AlignHCenter
    spacing: translation.length > 0 ? 25 : 0

    Text {
        width: parent.width
        leftPadding: 16
        rightPadding: 16
        horizontalAlignment: line.alignment
        wrapMode: Text.Wrap
        textFormat: Text.PlainText
        text: line.text
        font.pixelSize: line.current ? line.size + 2 : line.size
        font.bold: line.current
        color: line.current ? line.currentColor : Qt.rgba(line.otherColor.r, line.otherColor.g, line.otherColor.b, 0.6)
    }
    Text {
        width: parent.width
        visible: line.translation.length > 0
        leftPadding: 16
        rightPadding: 16
        horizontalAlignment: line.alignment
        wrapMode: Text.Wrap
        textFormat: Text.PlainText
        text: line.translation
        font.pixelSize: line.size - 2
        color: line.current ? Qt.rgba(line.currentColor.r, line.currentColor.g, line.currentColor.b, 0.8)
                            : Qt.rgba(line.otherColor.r, line.otherColor.g, line.otherColor.b, 0.7)
    }
}
