import QtQuick
import QtQuick.Controls
import Velorin

// The desktop now-playing layer: it slides up over the whole window while the full-screen flag
// is set and down out of sight when it clears. The cover disc (or the similar songs) and the
// song buttons on the left, the lyrics on the right, the player bar below.
Item {
    id: fsp
    objectName: "fullScreenPlayer"
    property var window
    // 0: the cover disc, 1: the similar songs; back to the disc whenever the layer closes.
    property int panelIndex: 0
    // the TV layout has its own now-playing page: this layer never comes over the TV shell
    readonly property bool open: FullScreenPlayerFlag.open && !Shell.tvFrame
    property real progress: open ? 1 : 0
    readonly property bool darkStyle: AppTheme.dark || Shell.defaultTheme

    Behavior on progress {
        NumberAnimation { duration: 200; easing.type: Easing.Bezier; easing.bezierCurve: [0.0, 0.0, 0.58, 1.0, 1.0, 1.0] }
    }
    transform: Translate { y: (1 - fsp.progress) * fsp.height }
    visible: progress > 0
    // Closed, or on its way out, it takes no clicks or keys.
    enabled: open
    onOpenChanged: if (!open) panelIndex = 0

    // With the layer for the whole run: it hears the flag turn true, which the content below,
    // made only once the layer shows, cannot.
    FullScreenAwake {}

    // Built only while shown: a closed layer holds no second player bar or lyric view.
    Loader {
        id: content
        objectName: "fullScreenContent"
        anchors.fill: parent
        active: fsp.visible
        sourceComponent: Item {
            id: body
            // Made with the layer's content: a closed layer follows nothing.
            property NowPlayingModel model: NowPlayingModel { screenAwakeRule: false; squareRestsDisc: false }
            property PlayerBarState player: PlayerBarState {}
            // the disc turns at once when the layer opens over a playing song
            Component.onCompleted: body.model.updateDiscRotation()
            // Keeps the clicks of the layer from reaching the pages under it.
            MouseArea { anchors.fill: parent; acceptedButtons: Qt.AllButtons; onWheel: (wheel) => wheel.accepted = true }

            Rectangle { anchors.fill: parent; color: "black" }
            PlayingBackground {
                objectName: "fullScreenBackground"
                anchors.fill: parent
                covers: body.model.coverController
                player: body.player
            }
            Rectangle { anchors.fill: parent; color: Qt.rgba(0, 0, 0, fsp.darkStyle ? 0.6 : 0.3) }

            Item {
                id: topBar
                objectName: "fullScreenTopBar"
                anchors { left: parent.left; right: parent.right; top: parent.top }
                height: 48
                MouseArea {
                    anchors.fill: parent
                    onPressed: if (fsp.window) fsp.window.startSystemMove()
                    onDoubleClicked: {
                        if (!fsp.window)
                            return
                        if (fsp.window.visibility === Window.Maximized)
                            fsp.window.showNormal()
                        else
                            fsp.window.showMaximized()
                    }
                }
                PlayerIconButton {
                    objectName: "fullScreenClose"
                    anchors { left: parent.left; leftMargin: 8; verticalCenter: parent.verticalCenter }
                    color: "white"
                    glyph: AppIcons.glyph("keyboard_arrow_down")
                    onClicked: FullScreenPlayerFlag.closeFullScreenPlayer()
                }
                WindowButtons {
                    anchors { right: parent.right; rightMargin: 8; verticalCenter: parent.verticalCenter }
                    window: fsp.window
                    darkVariant: true
                }
            }

            Item {
                id: centre
                anchors { left: parent.left; right: parent.right; top: topBar.bottom; bottom: bar.top }
                Row {
                    anchors.centerIn: parent
                    width: Math.min(1400, centre.width)
                    height: Math.min(800, centre.height)

                    Item {
                        id: coverColumn
                        width: parent.width / 2
                        height: parent.height
                        Item {
                            id: panels
                            anchors { left: parent.left; right: parent.right; top: parent.top; bottom: buttons.top }
                            DiscCover {
                                objectName: "fullScreenDisc"
                                anchors.fill: parent
                                visible: fsp.panelIndex === 0
                                player: body.player
                                square: body.model.squareCover
                                turning: body.model.discTurning && fsp.open
                                atRest: body.model.discAtRest
                            }
                            Loader {
                                objectName: "fullScreenSimilar"
                                anchors { fill: parent; leftMargin: 32; rightMargin: 32; topMargin: 16; bottomMargin: 16 }
                                active: fsp.panelIndex === 1
                                sourceComponent: SimilarSongsPanel {}
                            }
                        }
                        Row {
                            id: buttons
                            anchors { bottom: parent.bottom; bottomMargin: 8; horizontalCenter: parent.horizontalCenter }
                            spacing: Math.max(16, coverColumn.width / 8)
                            PlayerIconButton {
                                objectName: "fullScreenAddToPlaylist"
                                color: Qt.rgba(1, 1, 1, 0.6)
                                enabled: body.player.hasItem
                                glyph: AppIcons.glyph("playlist_add")
                                onClicked: PopupLayer.show("AddToPlaylistPanel", { songs: [body.player.itemId] })
                            }
                            PlayerIconButton {
                                objectName: "fullScreenSongFile"
                                readonly property bool hasFile: body.player.hasCachedFile
                                color: Qt.rgba(1, 1, 1, 0.6)
                                enabled: body.player.hasItem
                                glyph: AppIcons.glyph(hasFile ? "delete" : "file_download")
                                onClicked: hasFile ? body.player.deleteCurrentSong() : body.player.downloadCurrentSong()
                            }
                            Rectangle {
                                width: similarButton.width
                                height: similarButton.height
                                radius: 20
                                color: fsp.panelIndex === 1 ? Qt.rgba(1, 1, 1, 0.24) : "transparent"
                                PlayerIconButton {
                                    id: similarButton
                                    objectName: "fullScreenSimilarToggle"
                                    color: Qt.rgba(1, 1, 1, 0.6)
                                    glyph: AppIcons.glyph("queue_music")
                                    onClicked: fsp.panelIndex = fsp.panelIndex === 0 ? 1 : 0
                                }
                            }
                            PlayerIconButton {
                                objectName: "fullScreenDetails"
                                color: Qt.rgba(1, 1, 1, 0.6)
                                enabled: body.player.hasItem && body.player.songMenuAvailable
                                glyph: AppIcons.glyph("more_horiz")
                                onClicked: body.player.openSongMenu()
                            }
                        }
                    }
                    LyricView {
                        objectName: "fullScreenLyrics"
                        width: parent.width / 2
                        height: parent.height
                        lines: body.model.lyricLines
                        adjuster: body.model.offsetAdjuster
                        player: body.player
                        accent: body.player.lyricAccent
                    }
                }
            }

            PlayerBar {
                id: bar
                objectName: "fullScreenPlayerBar"
                anchors { left: parent.left; right: parent.right; bottom: parent.bottom }
                height: 64
                mainWindow: false
                forceDark: true
                player: body.player
            }
        }
    }
}
