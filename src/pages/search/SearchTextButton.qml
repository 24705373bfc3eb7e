import QtQuick
import QtQuick.Controls
import Velorin

// A flat text button of the search page's headings, with an optional leading glyph, in the
// theme's colours.
ToolButton {
    id: button
    property string label
    property string glyph
    // `text` stays the label, so tests and screen readers read it
    text: label
    contentItem: Row {
        spacing: 6
        Text {
            objectName: "searchTextButtonGlyph"
            visible: button.glyph !== ""
            anchors.verticalCenter: parent.verticalCenter
            font.family: AppIcons.fontFamily
            font.pixelSize: 20
            color: AppTheme.primary
            text: button.glyph !== "" ? AppIcons.glyph(button.glyph) : ""
        }
        Text {
            anchors.verticalCenter: parent.verticalCenter
            font.pixelSize: 14
            color: AppTheme.onSurface
            textFormat: Text.PlainText
            text: button.label
        }
    }
    background: Rectangle {
        radius: 6
        color: button.hovered ? Qt.rgba(0.5, 0.5, 0.5, 0.15) : "transparent"
    }
    Keys.onReturnPressed: clicked()
    Keys.onEnterPressed: clicked()
    FocusRing {}
}
