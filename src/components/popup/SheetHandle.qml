import QtQuick
import Velorin

// The drag bar at the top of a portrait sheet; stronger while the pointer is over it.
Rectangle {
    id: handle
    objectName: "sheetHandle"
    property bool hovered: hover.hovered
    width: 50
    height: 5
    radius: 2.5
    color: hovered ? AppTheme.onSurfaceVariant : AppTheme.outlineVariant
    HoverHandler { id: hover }
}
