import QtQuick
import QtQuick.Controls
import Velorin

// The text field of the sign-in and server pages, drawn in the theme's colours (the plain
// control's white box leaves light text unreadable in the dark theme).
TextField {
    id: input
    color: AppTheme.onSurface
    placeholderTextColor: AppTheme.onSurfaceVariant
    selectionColor: AppTheme.primary
    selectedTextColor: AppTheme.onPrimary
    font.pixelSize: 15
    topPadding: 8
    leftPadding: 10
    rightPadding: 10
    bottomPadding: 8
    background: Rectangle {
        implicitHeight: 38
        radius: 6
        color: AppTheme.surfaceVariant
        border.width: input.activeFocus ? 2 : 1
        border.color: input.activeFocus ? AppTheme.primary : AppTheme.outline
    }
}
