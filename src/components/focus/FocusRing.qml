import QtQuick
import Velorin

// The outline of the keyboard focus: drawn over its parent while `target` holds the focus and
// the keyboard is in use (KeyboardFocus), in the accent colour; in the TV layout whenever it
// holds the focus, as a remote has no pointer. Controls with a focus look of their own in the
// TV layout (a white ground) turn it off there through `active`.
Rectangle {
    id: ring
    objectName: "focusRing"
    // the control whose focus it shows: its parent unless given
    property Item target: parent
    // what else counts as that focus (a list's current row while the list holds the keys)
    property bool active: target !== null && target.activeFocus
    readonly property bool shown: active && (KeyboardFocus.shown || AppFlags.tvMode)
    property real inset: 1
    anchors.fill: parent
    anchors.margins: inset
    radius: 6
    color: "transparent"
    // seen from across a room in the TV layout
    border.width: AppFlags.tvMode ? 3 : 2
    border.color: AppTheme.primary
    visible: shown
    z: 100
}
