import QtQuick
import Velorin

// The TV now-playing page filling the window, as the TV shell's Playing tab shows it.
Item {
    anchors.fill: parent
    Rectangle { anchors.fill: parent; color: "black" }
    TvNowPlayingPage { anchors.fill: parent; embedded: true; focus: true }
}
