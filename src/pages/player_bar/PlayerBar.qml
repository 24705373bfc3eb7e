import QtQuick
import Qt5Compat.GraphicalEffects
import Velorin

// The strip at the bottom of the main window (mainWindow) and of the full-screen player:
// cover, title or lyric marquee, favourite and time line, play mode and queue, with the seek
// line along its top edge. A song list's multi-select bar takes the content's place.
Item {
    id: bar
    objectName: "playerBar"
    property bool mainWindow: true
    // The tint from the playing song's cover palette, eased over 500 ms when the song changes.
    property color accent: player.accent
    Behavior on accent { ColorAnimation { duration: 500 } }
    // A control put in place of the content (multi-select mode of a song list).
    property Component secondControlBar: null
    property PlayerBarState player: PlayerBarState {}
    property OutputDeviceMenuState outputs: OutputDeviceMenuState {}
    property bool hover: false
    // What lies behind the bar in the window (the background picture); blurred under its tint.
    property Item backdrop: null

    // Over the full-screen player the bar is drawn as in the dark theme.
    property bool forceDark: false
    readonly property bool darkBrightness: forceDark || AppTheme.dark
    readonly property bool darkStyle: forceDark || AppTheme.dark || Shell.defaultTheme
    readonly property color iconColor: darkBrightness ? Qt.rgba(1, 1, 1, 0.6) : Qt.rgba(0, 0, 0, 0.65)
    readonly property bool showSecond: secondControlBar !== null && mainWindow
    // Shader effects need a GPU scene graph; the software one shows the tint alone.
    readonly property bool shaders: GraphicsInfo.api !== GraphicsInfo.Software && GraphicsInfo.api !== GraphicsInfo.Unknown

    implicitHeight: 64
    clip: true

    ShaderEffectSource {
        id: behind
        anchors.fill: parent
        visible: false
        live: true
        sourceItem: bar.shaders && bar.mainWindow ? bar.backdrop : null
        sourceRect: {
            // follows the bar's place and size in the backdrop
            void (bar.x + bar.y + bar.width + bar.height + (bar.parent ? bar.parent.x + bar.parent.y : 0))
            if (!bar.backdrop)
                return Qt.rect(0, 0, 0, 0)
            const p = bar.mapToItem(bar.backdrop, 0, 0)
            return Qt.rect(p.x, p.y, bar.width, bar.height)
        }
    }
    FastBlur {
        objectName: "playerBarBlur"
        anchors.fill: parent
        visible: bar.shaders && bar.mainWindow && bar.backdrop !== null && bar.backdrop.visible
        source: behind
        radius: 10
    }
    Rectangle {
        objectName: "playerBarBackground"
        anchors.fill: parent
        visible: bar.mainWindow
        color: {
            const c = PlayerColors.faded(bar.accent, bar.darkStyle ? 0.1 : 0.9)
            return Qt.rgba(c.r, c.g, c.b, 0.75)
        }
    }

    // A scope, so the detail block knows when the keys are in the bar: it shows the transport
    // controls to the keyboard as it does to the pointer.
    FocusScope {
        id: normal
        objectName: "controlBar"
        anchors.fill: parent
        opacity: bar.showSecond ? 0 : 1
        visible: opacity > 0
        Behavior on opacity { NumberAnimation { duration: 200 } }

        Row {
            id: overlayControls
            visible: !bar.mainWindow
            anchors.verticalCenter: parent.verticalCenter
            x: 8
            TransportControls {
                width: 220
                player: bar.player
                longAudio: bar.player.longAudio
                sideColor: bar.darkBrightness ? "white" : "black"
            }
        }

        Item {
            id: thumb
            objectName: "coverThumbnail"
            x: bar.mainWindow ? 12 : overlayControls.x + overlayControls.width + 8
            anchors.verticalCenter: parent.verticalCenter
            width: 44
            height: 44
            // the first stop of the bar: Enter opens or closes the now-playing view
            activeFocusOnTab: bar.mainWindow
            function toggleNowPlaying() {
                if (FullScreenPlayerFlag.open)
                    FullScreenPlayerFlag.closeFullScreenPlayer()
                else
                    FullScreenPlayerFlag.openFullScreenPlayer()
            }
            Keys.onReturnPressed: toggleNowPlaying()
            Keys.onEnterPressed: toggleNowPlaying()
            FocusRing { inset: -2; radius: 6 }
            CoverSlot {
                anchors.fill: parent
                player: bar.player
            }
            Rectangle {
                anchors.fill: parent
                radius: 4
                color: Qt.rgba(0, 0, 0, 0.38)
                visible: thumbArea.containsMouse
                Text {
                    anchors.centerIn: parent
                    text: AppIcons.glyph(FullScreenPlayerFlag.open ? "fullscreen_exit" : "fullscreen")
                    font.family: AppIcons.fontFamily
                    font.pixelSize: 28
                    color: Qt.rgba(1, 1, 1, 0.7)
                }
            }
            MouseArea {
                id: thumbArea
                anchors.fill: parent
                hoverEnabled: true
                cursorShape: Qt.PointingHandCursor
                onClicked: thumb.toggleNowPlaying()
            }
        }

        Item {
            id: titleArea
            objectName: "titleArea"
            anchors.left: thumb.right
            anchors.leftMargin: 8
            anchors.right: statusBox.left
            anchors.rightMargin: 8
            anchors.top: parent.top
            anchors.bottom: parent.bottom
            readonly property bool detail: bar.hover || !bar.mainWindow || normal.activeFocus

            // A handler, not a hovered MouseArea: the controls it shows take the hover over
            // themselves, and a MouseArea beneath them would lose it and hide them again.
            HoverHandler {
                onHoveredChanged: bar.hover = hovered
            }
            MouseArea {
                anchors.fill: parent
                onClicked: bar.hover = true
            }

            // The detail block: title and links, with the transport controls beside it.
            Item {
                id: detail
                objectName: "detailBlock"
                anchors.fill: parent
                visible: titleArea.detail
                Column {
                    anchors.left: parent.left
                    anchors.right: detailControls.visible ? detailControls.left : parent.right
                    anchors.verticalCenter: parent.verticalCenter
                    spacing: 2
                    MarqueeText {
                        objectName: "barTitle"
                        width: parent.width
                        centreWhenFits: false
                        text: bar.player.hasItem ? bar.player.title : PlayerTexts.productName
                        font.bold: true
                        font.pixelSize: 14
                        color: bar.darkBrightness ? "white" : "black"
                        MouseArea {
                            anchors.fill: parent
                            cursorShape: Qt.PointingHandCursor
                            acceptedButtons: Qt.LeftButton | Qt.RightButton
                            onClicked: (mouse) => {
                                if (mouse.button === Qt.RightButton) {
                                    if (bar.player.hasItem && bar.player.songMenuAvailable)
                                        bar.player.openSongMenu()
                                    return
                                }
                                if (!FullScreenPlayerFlag.open) {
                                    FullScreenPlayerFlag.openFullScreenPlayer()
                                    return
                                }
                                FullScreenPlayerFlag.closeFullScreenPlayer()
                                songInfoSoon.restart()
                            }
                        }
                        Timer {
                            id: songInfoSoon
                            interval: 200
                            onTriggered: if (bar.player.hasItem) Shell.router.push("/song_info?id=" + encodeURIComponent(bar.player.itemId))
                        }
                    }
                    Row {
                        width: parent.width
                        visible: bar.player.hasItem
                        readonly property color tint: bar.darkBrightness ? Qt.rgba(1, 1, 1, 0.7) : Qt.rgba(0, 0, 0, 0.54)
                        Text {
                            objectName: "barArtist"
                            width: Math.min(implicitWidth, parent.width / 2)
                            text: bar.player.artist
                            textFormat: Text.PlainText
                            font.pixelSize: 12
                            elide: Text.ElideRight
                            color: parent.tint
                            MouseArea {
                                anchors.fill: parent
                                cursorShape: Qt.PointingHandCursor
                                onClicked: bar.player.openArtist()
                            }
                        }
                        Text {
                            text: " - "
                            font.pixelSize: 12
                            color: parent.tint
                        }
                        Text {
                            objectName: "barAlbum"
                            width: Math.min(implicitWidth, parent.width / 2)
                            text: bar.player.album
                            textFormat: Text.PlainText
                            font.pixelSize: 12
                            elide: Text.ElideRight
                            color: parent.tint
                            MouseArea {
                                anchors.fill: parent
                                cursorShape: Qt.PointingHandCursor
                                onClicked: {
                                    const query = bar.player.currentAlbumQuery()
                                    if (Object.keys(query).length === 0)
                                        return
                                    Shell.router.pushNamed("songs", {}, query)
                                    FullScreenPlayerFlag.closeFullScreenPlayer()
                                }
                            }
                        }
                    }
                }
                TransportControls {
                    id: detailControls
                    visible: bar.mainWindow
                    anchors.right: parent.right
                    anchors.verticalCenter: parent.verticalCenter
                    width: 170
                    player: bar.player
                    sideColor: bar.darkBrightness ? "white" : "black"
                }
            }

            // The marquee: the current lyric line, or the song's title and artist.
            Column {
                objectName: "titleMarquee"
                anchors.left: parent.left
                anchors.right: parent.right
                anchors.verticalCenter: parent.verticalCenter
                visible: !titleArea.detail
                spacing: 2
                readonly property bool lyricForm: bar.player.hasLyricLine
                Text {
                    objectName: "marqueeFirst"
                    width: parent.width
                    textFormat: Text.PlainText
                    elide: Text.ElideRight
                    readonly property bool emphasised: !parent.lyricForm || bar.player.lyricFirstEmphasised
                    text: parent.lyricForm ? bar.player.lyricFirst
                                           : bar.player.hasItem ? bar.player.title : PlayerTexts.productName
                    font.bold: emphasised
                    font.pixelSize: 14
                    color: emphasised ? (bar.darkStyle ? "white" : "black")
                                      : (bar.darkStyle ? Qt.rgba(1, 1, 1, 0.7) : Qt.rgba(0, 0, 0, 0.54))
                }
                Text {
                    objectName: "marqueeSecond"
                    width: parent.width
                    textFormat: Text.PlainText
                    elide: Text.ElideRight
                    readonly property bool emphasised: parent.lyricForm && !bar.player.lyricFirstEmphasised
                    text: {
                        if (parent.lyricForm)
                            return bar.player.lyricSecond
                        if (!bar.player.hasItem)
                            return PlayerTexts.connectYourMusic
                        const a = bar.player.artist, b = bar.player.album
                        return a && b ? a + " - " + b : (a || b)
                    }
                    font.bold: emphasised
                    font.pixelSize: emphasised ? 14 : 12
                    color: emphasised ? (bar.darkStyle ? "white" : "black")
                                      : (bar.darkStyle ? Qt.rgba(1, 1, 1, 0.7) : Qt.rgba(0, 0, 0, 0.54))
                }
            }
        }

        Column {
            id: statusBox
            objectName: "statusBox"
            anchors.right: outputButton.visible ? outputButton.left : modeButton.left
            anchors.rightMargin: 4
            anchors.verticalCenter: parent.verticalCenter
            width: Math.max(100, timeText.implicitWidth)
            spacing: 0
            PlayerIconButton {
                objectName: "favoriteButton"
                anchors.right: parent.right
                size: 18
                implicitWidth: 28
                implicitHeight: 26
                glyph: AppIcons.glyph(bar.player.starred ? "favorite" : "favorite_border")
                color: bar.player.starred ? "red" : bar.iconColor
                highlightColor: Qt.rgba(1, 0, 0, 0.1)
                onClicked: bar.player.toggleStarred()
            }
            Text {
                id: timeText
                objectName: "timeLine"
                anchors.right: parent.right
                text: bar.player.timeLine
                textFormat: Text.PlainText
                font.pixelSize: 12
                color: bar.iconColor
            }
        }

        // Shown once a renderer is known on the LAN: the list of outputs.
        PlayerIconButton {
            id: outputButton
            objectName: "outputDeviceButton"
            visible: bar.outputs.hasRenderers
            anchors.right: modeButton.left
            anchors.verticalCenter: parent.verticalCenter
            size: 20
            color: bar.iconColor
            glyph: AppIcons.glyph("cast")
            onClicked: outputMenu.open()
            OutputDeviceMenu {
                id: outputMenu
                devices: bar.outputs.devices
                title: bar.outputs.title
                x: parent.width - width
                y: -height - 8
            }
        }
        PlayerIconButton {
            id: modeButton
            objectName: "playModeButton"
            anchors.right: queueButton.left
            anchors.verticalCenter: parent.verticalCenter
            size: 20
            color: bar.iconColor
            glyph: AppIcons.glyph(["repeat", "shuffle", "repeat_one"][bar.player.playMode])
            onClicked: bar.player.changePlayMode()
        }
        PlayerIconButton {
            id: queueButton
            objectName: "queueButton"
            anchors.right: parent.right
            anchors.rightMargin: 10
            anchors.verticalCenter: parent.verticalCenter
            size: 22
            color: bar.iconColor
            glyph: AppIcons.glyph("queue_music")
            onClicked: if (bar.player.queueCount > 0) PopupLayer.show("PlayQueuePanel")
        }
    }

    Loader {
        objectName: "secondControlBar"
        anchors.fill: parent
        sourceComponent: bar.secondControlBar
        opacity: bar.showSecond ? 1 : 0
        visible: opacity > 0
        Behavior on opacity { NumberAnimation { duration: 200 } }
    }

    // The top edge: a seek line, or a plain line while the multi-select bar shows.
    SeekLine {
        objectName: "barSeekLine"
        visible: !bar.showSecond
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        anchors.topMargin: -thumbRadius - 1 + barHeight
        barHeight: 2
        thumbRadius: 4
        position: bar.player.positionMs
        duration: bar.player.durationMs
        buffered: bar.player.bufferedMs
        baseColor: Qt.rgba(0, 0, 0, 0.12)
        progressColor: PlayerColors.faded(bar.accent, 0.6)
        bufferedColor: { const c = PlayerColors.faded(bar.accent, 0.8); return Qt.rgba(c.r, c.g, c.b, 0.5) }
        thumbColor: bar.darkBrightness ? (function() { const c = PlayerColors.faded(bar.accent, 0.8); return Qt.rgba(c.r, c.g, c.b, 0.8) })()
                                       : bar.accent
        onSeekRequested: (ms) => bar.player.seekTo(ms)
    }
    Rectangle {
        visible: bar.showSecond
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        height: 2
        color: PlayerColors.faded(bar.accent, 0.8)
    }
}
