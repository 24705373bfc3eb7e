import QtQuick
import Velorin

// A round icon button of the play bar.
MouseArea {
    id: button
    property string icon
    property color iconColor: AppTheme.onSurfaceVariant
    property int iconSize: 22
    implicitWidth: 40
    implicitHeight: 40
    hoverEnabled: true
    Rectangle {
        anchors.fill: parent
        radius: width / 2
        color: AppTheme.onSurface
        opacity: button.containsMouse ? 0.08 : 0
    }
    Text {
        anchors.centerIn: parent
        font.family: AppIcons.fontFamily
        font.pixelSize: button.iconSize
        color: button.iconColor
        text: AppIcons.glyph(button.icon)
    }
}
