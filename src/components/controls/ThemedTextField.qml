import QtQuick
import QtQuick.Controls
import Velorin

// A text field in the theme's colours. The Basic style's field is white in both themes, which
// put the dark theme's light text on white: typed text could not be read.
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
    FocusRing { radius: 6; inset: 0 }
}
