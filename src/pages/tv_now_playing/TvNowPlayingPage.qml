import QtQuick
import Qt5Compat.GraphicalEffects
import Velorin

// The now-playing view of TV mode: the playing song's card beside its lyrics, the similar songs
// or the play queue, over a control panel with the seek bar and two rows of buttons. After 15 s
// without a key on the first panel only the lyrics and a large time line stay (immersive mode).
// The decisions are TvNowPlayingController's; this file lays them out and moves the focus.
FocusScope {
    id: page
    objectName: "tvNowPlayingPage"
    // the route page sets `standalone`; the TV shell's Playing tab is embedded
    property bool standalone: false
    property bool embedded: !standalone
    // the host's tab shows this page; immersive mode starts and ends only then
    property bool isCurrent: true
    property bool active: isCurrent
    property real topInset: 0
    property TvNowPlayingController controller: TvNowPlayingController {}
    property PlayerBarState player: PlayerBarState {}
    property NowPlayingModel nowPlaying: NowPlayingModel {}
    // The host's callbacks: the tab bar hides in immersive mode and takes the focus on exitUp.
    signal immersiveChanged(bool immersive)
    signal exitUp()

    readonly property real controlsHeight: controller.controlsHeight
    readonly property bool isImmersive: controller.immersive

    Binding { target: page.controller; property: "embedded"; value: page.embedded }
    Binding { target: page.controller; property: "active"; value: page.active }
    // The page's share of the screen: a hidden tab or a covered route page shows none of it.
    readonly property bool onScreen: visible && width > 0 && height > 0
    onOnScreenChanged: controller.setVisibleFraction(onScreen ? 1 : 0)
    Component.onCompleted: {
        controller.setVisibleFraction(onScreen ? 1 : 0)
        controller.watchKeysOf(page)
    }

    Connections {
        target: page.controller
        // a covered page (a route pushed over the shell) leaves the focus where the user is
        function onFocusPlayPauseRequested() { if (page.onScreen) playPause.forceActiveFocus() }
        function onImmersiveToggled(on) { page.immersiveChanged(on) }
    }

    onActiveFocusChanged: {
        if (activeFocus && !panel.activeFocus && !panels.activeFocus)
            playPause.forceActiveFocus()
    }

    function enterPanel() {
        [cardScope, similarScope, queueScope][controller.panelIndex].forceActiveFocus()
    }
    function act(action) {
        switch (action) {
        case TvNowPlayingController.EnterPanel:
            // the grid's edges no longer apply until an entry of it has the focus again
            controller.setFocusedEntry(-1, -1)
            enterPanel()
            return true
        case TvNowPlayingController.ExitUp:
            page.exitUp()
            return true
        case TvNowPlayingController.FocusFavourite:
            controller.setFocusedEntry(-1, -1)
            favourite.forceActiveFocus()
            return true
        case TvNowPlayingController.Handled:
            return true
        default:
            return false
        }
    }
    function panelLeft(key) { act(controller.panelLeft(key)) }

    Keys.onPressed: (event) => { event.accepted = controller.keyPressed(event.key) }
    Keys.onReleased: (event) => {
        if (event.isAutoRepeat)
            return
        event.accepted = page.act(controller.keyReleased(event.key))
        // the route page is left with Back, as every pushed TV page is
        if (!event.accepted && !page.embedded && TvKeys.isBack(event.key) && Shell.router.canPop) {
            event.accepted = true
            Shell.router.pop()
        }
    }

    // The grid entry that holds the focus, looked up 200 ms after a change.
    function entryFocusChanged(focused) { if (focused) locate.restart() }
    Timer {
        id: locate
        interval: 200
        onTriggered: {
            const grid = [[favourite, playMode], [seekBar], [previous, playPause, next, similarButton, queueButton]]
            for (let r = 0; r < grid.length; ++r) {
                for (let c = 0; c < grid[r].length; ++c) {
                    if (grid[r][c].activeFocus) {
                        page.controller.setFocusedEntry(r, c)
                        return
                    }
                }
            }
        }
    }

    PageScaffold {
        anchors.fill: parent
        visible: !page.embedded
    }
    Rectangle {
        anchors.fill: parent
        visible: page.embedded
        color: "black"
    }

    // 1. the main area: card and lyrics, similar songs, play queue
    FocusScope {
        id: panels
        objectName: "tvNowPlayingPanels"
        anchors.centerIn: parent
        width: Math.min(1400, parent.width)
        height: Math.min(800, parent.height)
        opacity: page.controlsHeight > 0 ? 1 : 0
        Behavior on opacity { NumberAnimation { duration: 200 } }

        FocusScope {
            id: cardScope
            objectName: "tvNowPlayingCardPanel"
            anchors.fill: parent
            visible: page.controller.panelIndex === 0
            TvSongCard {
                id: playingCard
                objectName: "tvNowPlayingCard"
                x: 0
                y: Math.max(0, page.controlsHeight - 20)
                width: parent.width / 2
                height: Math.max(0, parent.height - 2 * y)
                focus: true
                item: page.controller.currentItem
                replaceRoute: !page.embedded
                onLeave: (key) => page.panelLeft(key)
            }
            LyricView {
                objectName: "tvNowPlayingLyrics"
                x: parent.width / 2
                width: parent.width / 2
                y: page.isImmersive ? 0 : Math.max(0, page.topInset - 8)
                height: parent.height - y - (page.isImmersive ? 0 : Math.max(0, page.controlsHeight - 48))
                lines: page.nowPlaying.lyricLines
                adjuster: page.nowPlaying.offsetAdjuster
                player: page.player
                accent: page.player.accent
                tvMode: true
            }
        }
        FocusScope {
            id: similarScope
            objectName: "tvNowPlayingSimilarPanel"
            anchors.fill: parent
            anchors.topMargin: page.controlsHeight
            anchors.bottomMargin: page.controlsHeight
            visible: page.controller.panelIndex === 1
            TvSimilarSongsRow {
                anchors.fill: parent
                focus: true
                replaceRoute: !page.embedded
                onLeave: (key) => page.panelLeft(key)
            }
        }
        FocusScope {
            id: queueScope
            objectName: "tvNowPlayingQueuePanel"
            anchors.fill: parent
            anchors.topMargin: page.controlsHeight
            anchors.bottomMargin: page.controlsHeight
            visible: page.controller.panelIndex === 2
            TvQueueRow {
                id: queueRow
                anchors.fill: parent
                focus: true
                replaceRoute: !page.embedded
                card: Component {
                    TvSongCard {
                        playable: true
                        item: parent ? parent.item : undefined
                        selected: parent ? parent.selected : false
                        replaceRoute: parent ? parent.replaceRoute : false
                        onPlay: queueRow.play(parent.cardIndex)
                    }
                }
                onLeave: (key) => page.panelLeft(key)
            }
        }
    }

    // 2. the control panel; it slides away in immersive mode
    FocusScope {
        id: panel
        objectName: "tvNowPlayingControls"
        anchors.left: parent.left
        anchors.right: parent.right
        height: controls.implicitHeight
        y: parent.height - height + (page.isImmersive ? page.controlsHeight : 0)
        Behavior on y { NumberAnimation { duration: 200 } }
        onHeightChanged: page.controller.setControlsHeight(height)
        Component.onCompleted: page.controller.setControlsHeight(height)

        // black at 54 %, clear above 40 % of the panel and full at its bottom
        Rectangle {
            anchors.fill: parent
            gradient: Gradient {
                GradientStop { position: 0.0; color: "transparent" }
                GradientStop { position: 0.4; color: "transparent" }
                GradientStop { position: 1.0; color: Qt.rgba(0, 0, 0, 0.54) }
            }
        }

        Column {
            id: controls
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.leftMargin: 48
            anchors.rightMargin: 48
            spacing: 4
            topPadding: 8
            bottomPadding: 24

            Row {
                anchors.right: parent.right
                spacing: 4
                PageAction {
                    id: favourite
                    objectName: "tvFavouriteButton"
                    iconName: page.player.starred ? "favorite" : "favorite_border"
                    iconSize: 14
                    KeyNavigation.right: playMode
                    KeyNavigation.down: seekBar
                    onFocusChange: (focused) => page.entryFocusChanged(focused)
                    onTapped: page.player.toggleStarred()
                }
                PageAction {
                    id: playMode
                    objectName: "tvPlayModeButton"
                    iconName: page.player.playMode === 1 ? "shuffle" : page.player.playMode === 2 ? "repeat_one" : "repeat"
                    iconSize: 14
                    KeyNavigation.left: favourite
                    KeyNavigation.down: seekBar
                    onFocusChange: (focused) => page.entryFocusChanged(focused)
                    onTapped: page.player.changePlayMode()
                }
            }
            TvSeekBar {
                id: seekBar
                width: parent.width
                KeyNavigation.up: favourite
                KeyNavigation.down: playPause
                onFocusChange: (focused) => page.entryFocusChanged(focused)
            }
            Item {
                width: parent.width
                height: transport.height
                Row {
                    id: transport
                    spacing: 8
                    PageAction {
                        id: previous
                        objectName: "tvPreviousButton"
                        iconName: "skip_previous"
                        iconSize: 32
                        KeyNavigation.right: playPause
                        KeyNavigation.up: seekBar
                        onFocusChange: (focused) => page.entryFocusChanged(focused)
                        onTapped: page.player.previous()
                    }
                    PageAction {
                        id: playPause
                        objectName: "tvPlayPauseButton"
                        iconName: page.player.playing ? "pause" : "play_arrow"
                        iconSize: 32
                        KeyNavigation.left: previous
                        KeyNavigation.right: next
                        KeyNavigation.up: seekBar
                        onFocusChange: (focused) => page.entryFocusChanged(focused)
                        onTapped: page.player.togglePlayPause()
                    }
                    PageAction {
                        id: next
                        objectName: "tvNextButton"
                        iconName: "skip_next"
                        iconSize: 32
                        KeyNavigation.left: playPause
                        KeyNavigation.right: similarButton
                        KeyNavigation.up: seekBar
                        onFocusChange: (focused) => page.entryFocusChanged(focused)
                        onTapped: page.player.next()
                    }
                }
                // the status: transcoding, else the sleep timer
                Row {
                    objectName: "tvNowPlayingStatus"
                    anchors.left: transport.right
                    anchors.leftMargin: 16
                    anchors.verticalCenter: transport.verticalCenter
                    spacing: 4
                    visible: page.player.statusText.length > 0
                    Text {
                        anchors.verticalCenter: parent.verticalCenter
                        font.family: AppIcons.fontFamily
                        font.pixelSize: 16
                        color: Qt.rgba(1, 1, 1, 0.54)
                        text: AppIcons.glyph(page.player.transcoding ? "sync" : "timer")
                    }
                    Text {
                        objectName: "tvNowPlayingStatusText"
                        anchors.verticalCenter: parent.verticalCenter
                        font.pixelSize: 14
                        color: Qt.rgba(1, 1, 1, 0.54)
                        text: page.player.statusText
                    }
                }
                Row {
                    anchors.right: parent.right
                    anchors.verticalCenter: transport.verticalCenter
                    spacing: 8
                    PageAction {
                        id: similarButton
                        objectName: "tvSimilarSongsButton"
                        label: page.controller.similarSongsText
                        selected: page.controller.similarSelected
                        KeyNavigation.left: next
                        KeyNavigation.right: queueButton
                        KeyNavigation.up: seekBar
                        onFocusChange: (focused) => page.entryFocusChanged(focused)
                        onTapped: page.controller.toggleSimilar()
                    }
                    PageAction {
                        id: queueButton
                        objectName: "tvPlayQueueButton"
                        label: page.controller.playQueueText
                        selected: page.controller.queueSelected
                        KeyNavigation.left: similarButton
                        KeyNavigation.up: seekBar
                        onFocusChange: (focused) => page.entryFocusChanged(focused)
                        onTapped: page.controller.toggleQueue()
                    }
                }
            }
        }
    }

    // 3. the immersive time line
    Column {
        objectName: "tvImmersiveBar"
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        anchors.margins: 48
        spacing: 8
        opacity: page.isImmersive ? 1 : 0
        visible: opacity > 0
        Behavior on opacity { NumberAnimation { duration: 200 } }
        Row {
            Text {
                objectName: "tvImmersiveElapsed"
                anchors.baseline: total.baseline
                font.pixelSize: 30
                color: "white"
                text: page.controller.clockText(page.player.positionMs, page.player.durationMs > 0) + "/"
            }
            Text {
                id: total
                objectName: "tvImmersiveTotal"
                font.pixelSize: 18
                color: Qt.rgba(1, 1, 1, 0.7)
                text: page.controller.clockText(page.player.durationMs, page.player.durationMs > 0)
            }
        }
        Rectangle {
            width: parent.width
            height: 4
            color: Qt.rgba(1, 1, 1, 0.24)
            Rectangle {
                objectName: "tvImmersiveProgress"
                height: parent.height
                width: page.player.durationMs > 0 ? parent.width * Math.min(1, page.player.positionMs / page.player.durationMs) : 0
                color: page.player.accent
                Behavior on width { NumberAnimation { duration: 200 } }
            }
        }
    }
}
