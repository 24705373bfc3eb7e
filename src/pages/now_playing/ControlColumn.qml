import QtQuick
import Velorin

// The now-playing page's controls: title block, current lyric line, seek area and the
// transport row. With a measured height (the disc column) the upper parts give way first.
Item {
    id: column
    objectName: "controlColumn"
    property PlayerBarState player
    property NowPlayingModel model
    // -1: no limit
    property real availableHeight: -1
    function fits(h) { return availableHeight < 0 || availableHeight >= h }

    implicitHeight: content.implicitHeight + 16

    Column {
        id: content
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.leftMargin: 24
        anchors.rightMargin: 24
        anchors.verticalCenter: parent.verticalCenter
        spacing: 8

        NowPlayingTitleBlock {
            width: parent.width
            visible: column.fits(205)
            player: column.player
        }

        MarqueeText {
            objectName: "currentLyricLine"
            width: parent.width
            visible: column.fits(290)
            readonly property bool shown: !column.model.lyricsTabShown && column.player.currentLyricText.length > 0
            height: shown ? 40 : 0
            opacity: shown ? 1 : 0
            Behavior on height { NumberAnimation { duration: 300 } }
            Behavior on opacity { NumberAnimation { duration: 300 } }
            font.pixelSize: 16
            color: "white"
            text: column.player.currentLyricText
        }

        Item {
            objectName: "seekArea"
            width: parent.width
            visible: column.fits(250)
            height: 56
            SeekLine {
                id: seek
                objectName: "pageSeekLine"
                anchors.left: parent.left
                anchors.right: parent.right
                barHeight: 5
                thumbRadius: 10
                position: column.player.positionMs
                duration: column.player.durationMs
                buffered: column.player.bufferedMs
                baseColor: Qt.rgba(1, 1, 1, 0.24)
                progressColor: "white"
                bufferedColor: Qt.rgba(1, 1, 1, 0.38)
                onSeekRequested: (ms) => column.player.seekTo(ms)
            }
            Text {
                objectName: "elapsedTime"
                anchors.left: parent.left
                anchors.top: seek.bottom
                font.pixelSize: 12
                color: Qt.rgba(1, 1, 1, 0.54)
                text: column.player.positionText
            }
            Text {
                objectName: "totalTime"
                anchors.right: parent.right
                anchors.top: seek.bottom
                font.pixelSize: 12
                color: Qt.rgba(1, 1, 1, 0.54)
                text: column.player.durationText
            }
            Row {
                objectName: "statusRow"
                anchors.horizontalCenter: parent.horizontalCenter
                anchors.bottom: parent.bottom
                anchors.bottomMargin: 2
                spacing: 4
                visible: column.player.transcoding || column.player.sleepTimerRunning
                Text {
                    font.family: AppIcons.fontFamily
                    font.pixelSize: 16
                    color: Qt.rgba(1, 1, 1, 0.54)
                    text: AppIcons.glyph(column.player.transcoding ? "sync" : "timer")
                }
                Text {
                    objectName: "statusText"
                    textFormat: Text.PlainText
                    font.pixelSize: 14
                    color: Qt.rgba(1, 1, 1, 0.54)
                    text: column.player.transcoding ? PlayerTexts.transcodingShort : column.player.statusText
                }
            }
        }

        // The transport row: play mode and queue only when wider than 252.
        Row {
            id: controlRow
            objectName: "controlRow"
            width: parent.width
            readonly property bool wide: width > 252
            readonly property var items: wide ? [modeButton, previousButton, stepControl, nextButton, queueButton]
                                              : [previousButton, stepControl, nextButton]
            spacing: {
                let used = 0
                for (const i of items) used += i.width
                return Math.max(0, (width - used) / (items.length + 1))
            }
            leftPadding: spacing
            PlayerIconButton {
                id: modeButton
                objectName: "pagePlayModeButton"
                visible: controlRow.wide
                anchors.verticalCenter: parent.verticalCenter
                size: 30
                color: "white"
                glyph: AppIcons.glyph(["repeat", "shuffle", "repeat_one"][column.player.playMode])
                onClicked: column.player.changePlayMode()
            }
            PlayerIconButton {
                id: previousButton
                objectName: column.player.longAudio ? "pageRewindButton" : "pagePreviousButton"
                anchors.verticalCenter: parent.verticalCenter
                size: 30
                color: "white"
                enabled: column.player.longAudio || column.player.hasPrevious
                glyph: column.player.longAudio ? AppIcons.glyph(column.player.rewindTen ? "replay_10" : "fast_rewind")
                                               : AppIcons.glyph("skip_previous")
                onClicked: column.player.longAudio ? column.player.seekBack() : column.player.previous()
            }
            VolumeStepControl {
                id: stepControl
                anchors.verticalCenter: parent.verticalCenter
                player: column.player
            }
            PlayerIconButton {
                id: nextButton
                objectName: column.player.longAudio ? "pageForwardButton" : "pageNextButton"
                anchors.verticalCenter: parent.verticalCenter
                size: 30
                color: "white"
                enabled: column.player.longAudio || column.player.hasNext
                glyph: AppIcons.glyph(column.player.longAudio ? "forward_30" : "skip_next")
                onClicked: column.player.longAudio ? column.player.seekForward() : column.player.next()
            }
            PlayerIconButton {
                id: queueButton
                objectName: "pageQueueButton"
                visible: controlRow.wide
                anchors.verticalCenter: parent.verticalCenter
                size: 30
                color: "white"
                glyph: AppIcons.glyph("queue_music")
                onClicked: PopupLayer.show("PlayQueuePanel")
            }
        }
    }
}
