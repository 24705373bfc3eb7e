import QtQuick
import Velorin

// Previous, play / pause and next; long audio gets rewind and forward at the sides.
Row {
    id: controls
    property var player
    property bool longAudio: false
    property color sideColor: AppTheme.dark ? "white" : "black"
    property real sideSize: 24
    property real middleSize: 42
    // the previous / next buttons of the page are off without a song before or after
    property bool previousEnabled: true
    property bool nextEnabled: true
    spacing: Math.max(0, (width - left.width - middle.width - right.width) / 2)

    PlayerIconButton {
        id: left
        objectName: controls.longAudio ? "rewindButton" : "previousButton"
        anchors.verticalCenter: parent.verticalCenter
        size: controls.sideSize
        color: controls.sideColor
        enabled: controls.longAudio || controls.previousEnabled
        glyph: controls.longAudio ? AppIcons.glyph(controls.player.rewindTen ? "replay_10" : "fast_rewind")
                                  : AppIcons.glyph("skip_previous")
        onClicked: controls.longAudio ? controls.player.seekBack() : controls.player.previous()
    }
    PlayerIconButton {
        id: middle
        objectName: "playPauseButton"
        anchors.verticalCenter: parent.verticalCenter
        size: controls.middleSize
        color: AppTheme.primary
        glyph: AppIcons.glyph(controls.player.playing ? "pause" : "play_arrow")
        onClicked: controls.player.togglePlayPause()
    }
    PlayerIconButton {
        id: right
        objectName: controls.longAudio ? "forwardButton" : "nextButton"
        anchors.verticalCenter: parent.verticalCenter
        size: controls.sideSize
        color: controls.sideColor
        enabled: controls.longAudio || controls.nextEnabled
        glyph: AppIcons.glyph(controls.longAudio ? "forward_30" : "skip_next")
        onClicked: controls.longAudio ? controls.player.seekForward() : controls.player.next()
    }
}
