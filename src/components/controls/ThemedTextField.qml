import QtQuick
import QtQuick.Controls
import Velorin

// A text field in the theme's colours. The Basic style's field is white in both themes, which
// put the dark theme's light text on white: typed text could not be read.
TextField {
    id: field
    color: AppTheme.onSurface
    placeholderTextColor: AppTheme.onSurfaceVariant
    selectionColor: AppTheme.primary
    selectedTextColor: AppTheme.onPrimary
    background: Rectangle {
        implicitWidth: 200
        implicitHeight: 40
        radius: 6
        color: AppTheme.surfaceVariant
        border.width: field.activeFocus ? 1 : 0
        border.color: AppTheme.primary
    }
}
