import QtQuick
import Velorin

// The heading of one result section of the search page.
Text {
    x: 24
    height: 40
    verticalAlignment: Text.AlignVCenter
    font.pixelSize: 18
    font.bold: true
    color: AppTheme.onBackground
}
