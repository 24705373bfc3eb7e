import QtQuick
import Velorin

// The TV search pane filling the window below a tab bar's height, on the TV backdrop.
Item {
    anchors.fill: parent
    Rectangle { anchors.fill: parent; color: "#151515" }
    TvSearchPane { anchors.fill: parent; topInset: 72; focus: true }
}
