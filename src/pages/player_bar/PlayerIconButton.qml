import QtQuick
import QtQuick.Controls
import Velorin

// A round icon button of the player views: one Material Icons glyph. The keyboard's Tab stops
// on it (a click leaves the focus where it was); Enter and Space press it.
AbstractButton {
    id: button
    property string glyph
    property real size: 24
    property color color: AppTheme.onSurface
    property color highlightColor: Qt.rgba(0.5, 0.5, 0.5, 0.18)
    implicitWidth: size + 12
    implicitHeight: size + 12
    hoverEnabled: true
    focusPolicy: Qt.TabFocus
    Keys.onReturnPressed: (event) => { if (!event.isAutoRepeat) clicked() }
    Keys.onEnterPressed: (event) => { if (!event.isAutoRepeat) clicked() }
    background: Rectangle {
        radius: width / 2
        color: button.hovered && button.enabled ? button.highlightColor : "transparent"
    }
    contentItem: Text {
        text: button.glyph
        font.family: AppIcons.fontFamily
        font.pixelSize: button.size
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
        color: button.color
        opacity: button.enabled ? 1.0 : 0.38
    }
    FocusRing { radius: width / 2; inset: 0 }
}
