import QtQuick
import QtQuick.Controls
import Velorin

// An 18-unit icon button of the title bar, with its text as tooltip.
AbstractButton {
    id: button
    property string glyph
    property string tip
    property color glyphColor: AppTheme.onSurface
    implicitWidth: 34
    implicitHeight: 34
    hoverEnabled: true
    ToolTip.visible: hovered && tip.length > 0
    ToolTip.text: tip
    ToolTip.delay: 500
    background: Rectangle {
        radius: 4
        color: button.hovered && button.enabled ? Qt.rgba(0.5, 0.5, 0.5, 0.2) : "transparent"
    }
    contentItem: Text {
        text: button.glyph
        font.family: AppIcons.fontFamily
        font.pixelSize: 18
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
        color: button.glyphColor
        opacity: button.enabled ? 1.0 : 0.35
    }
}
