import QtQuick
import QtQuick.Controls
import Velorin

// An 18-unit icon button of the title bar, with its text as tooltip. The keyboard's Tab stops on
// it (a click leaves the focus where it was); Enter and Space press it.
AbstractButton {
    id: button
    property string glyph
    property string tip
    property color glyphColor: AppTheme.onSurface
    implicitWidth: 34
    implicitHeight: 34
    hoverEnabled: true
    focusPolicy: Qt.TabFocus
    ToolTip.visible: (hovered || ring.shown) && tip.length > 0
    ToolTip.text: tip
    ToolTip.delay: 500
    Keys.onReturnPressed: (event) => { if (!event.isAutoRepeat) clicked() }
    Keys.onEnterPressed: (event) => { if (!event.isAutoRepeat) clicked() }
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
    FocusRing { id: ring; radius: 4 }
}
