import QtQuick
import Velorin

// The description under a settings row.
Text {
    width: parent ? parent.width : 400
    leftPadding: 14
    rightPadding: 14
    bottomPadding: 10
    wrapMode: Text.Wrap
    textFormat: Text.PlainText
    font.pixelSize: 12
    color: AppTheme.onSurfaceVariant
}
