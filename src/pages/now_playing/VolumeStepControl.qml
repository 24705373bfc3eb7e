import QtQuick
import QtQuick.Controls
import Velorin

// Play / pause in a 56 px box; swiping up or down steps the volume by 0.1 and the pager
// springs back to the middle.
Rectangle {
    id: control
    objectName: "volumeStepControl"
    property PlayerBarState player
    width: 56
    height: 56
    radius: 12
    color: "transparent"
    border.width: 2
    border.color: "white"
    clip: true

    SwipeView {
        id: pager
        anchors.fill: parent
        orientation: Qt.Vertical
        currentIndex: 1
        onCurrentIndexChanged: {
            if (currentIndex === 1)
                return
            control.player.stepVolume(currentIndex)
            back.restart()
        }
        Item {
            Text { anchors.centerIn: parent; font.family: AppIcons.fontFamily; font.pixelSize: 30; color: "white"; text: AppIcons.glyph("volume_down") }
        }
        Item {
            Text {
                objectName: "stepPlayPause"
                anchors.centerIn: parent
                font.family: AppIcons.fontFamily
                font.pixelSize: 40
                color: "white"
                text: AppIcons.glyph(control.player && control.player.playing ? "pause" : "play_arrow")
            }
            TapHandler { onTapped: control.player.togglePlayPause() }
        }
        Item {
            Text { anchors.centerIn: parent; font.family: AppIcons.fontFamily; font.pixelSize: 30; color: "white"; text: AppIcons.glyph("volume_up") }
        }
    }
    Timer { id: back; interval: 300; onTriggered: pager.setCurrentIndex(1) }
}
