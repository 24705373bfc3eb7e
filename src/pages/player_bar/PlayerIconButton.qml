import QtQuick
import QtQuick.Controls
import Velorin

// A round icon button of the player views: one Material Icons glyph.
AbstractButton {
    id: button
    property string glyph
    property real size: 24
    property color color: AppTheme.onSurface
    property color highlightColor: Qt.rgba(0.5, 0.5, 0.5, 0.18)
    implicitWidth: size + 12
    implicitHeight: size + 12
    hoverEnabled: true
    focusPolicy: Qt.NoFocus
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
}
