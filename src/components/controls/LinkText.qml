import QtQuick
import Velorin

// A text that underlines itself under the mouse pointer and shows the hand cursor; the page
// handles the tap (`clicked`).
Text {
    id: link
    objectName: "linkText"
    readonly property alias hovered: area.containsMouse
    signal clicked()
    textFormat: Text.PlainText
    color: AppTheme.primary
    font.underline: hovered
    MouseArea {
        id: area
        anchors.fill: parent
        hoverEnabled: true
        cursorShape: Qt.PointingHandCursor
        onClicked: link.clicked()
    }
}
