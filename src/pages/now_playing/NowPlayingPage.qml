import QtQuick
import QtQuick.Controls
import Velorin

// The tabbed now-playing page: the cover behind a veil, the tab header, and a body that
// follows the window: two or three tabs (suggestions, disc, lyrics) beside or above the
// control column with the title, the current line, the seek bar and the transport row.
Item {
    id: page
    objectName: "nowPlayingPage"
    property NowPlayingModel model: NowPlayingModel {}
    property PlayerBarState player: PlayerBarState {}
    // The similar-songs list of the suggestion tab.
    property Component suggestionPanel: Component { SimilarSongsPanel {} }

    readonly property var layout: Shell.layout
    readonly property bool landscape: layout.landscape
    readonly property bool darkStyle: AppTheme.dark || Shell.defaultTheme
    readonly property color accent: "white"

    Binding { target: page.model; property: "twoTabMode"; value: page.layout.isLargeScreen }

    Rectangle { anchors.fill: parent; color: "black" }
    PlayingBackground {
        objectName: "nowPlayingBackground"
        anchors.fill: parent
        covers: page.model.coverController
        player: page.player
    }
    Rectangle { anchors.fill: parent; color: Qt.rgba(0, 0, 0, page.darkStyle ? 0.6 : 0.3) }

    // The header: close on the left, the tabs centred over their pane.
    Item {
        id: header
        objectName: "nowPlayingTabBar"
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        height: 56
        PlayerIconButton {
            objectName: "closeNowPlaying"
            anchors.left: parent.left
            anchors.leftMargin: 8
            anchors.verticalCenter: parent.verticalCenter
            color: "white"
            glyph: AppIcons.glyph("keyboard_arrow_down")
            onClicked: {
                if (FullScreenPlayerFlag.open)
                    FullScreenPlayerFlag.closeFullScreenPlayer()   // the shell takes the page away
                else
                    Shell.router.pop()
            }
        }
        Row {
            id: tabs
            readonly property real paneX: page.landscape ? parent.width / 2 : 0
            readonly property real paneWidth: page.landscape ? parent.width / 2 : parent.width
            x: paneX + (paneWidth - width) / 2
            anchors.verticalCenter: parent.verticalCenter
            spacing: 24
            Repeater {
                model: page.model.twoTabMode ? (page.landscape ? [PlayerTexts.suggestion, PlayerTexts.lyrics]
                                                               : [PlayerTexts.suggestion, PlayerTexts.song])
                                             : [PlayerTexts.suggestion, PlayerTexts.song, PlayerTexts.lyrics]
                delegate: Text {
                    required property string modelData
                    required property int index
                    objectName: "nowPlayingTab" + index
                    textFormat: Text.PlainText
                    font.pixelSize: 16
                    color: index === page.model.activeTabIndex ? "white" : Qt.rgba(1, 1, 1, 0.54)
                    text: modelData
                    TapHandler { onTapped: page.model.activeTabIndex = index }
                }
            }
        }
    }

    Item {
        id: body
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: header.bottom
        anchors.bottom: parent.bottom

        // landscape: the disc column (two tabs) or the controls on the left, the tabs on the right
        Item {
            id: leftPane
            visible: page.landscape
            width: parent.width / 2
            height: parent.height
            // Below 570 the disc gives way before the controls lose their seek line: they keep
            // 250 for the title, the seek area and the buttons, and the disc shows from 116 up.
            readonly property real discHeight: Math.max(height - 290, Math.min(280, height - 250))
            readonly property bool showDisc: page.model.twoTabMode && discHeight >= 116 && height - discHeight > 116
            DiscCover {
                visible: leftPane.showDisc
                width: parent.width
                height: leftPane.showDisc ? leftPane.discHeight : 0
                player: page.player
                square: page.model.squareCover
                turning: page.model.discTurning
                atRest: page.model.discAtRest
            }
            ControlColumn {
                anchors.bottom: parent.bottom
                width: parent.width
                height: leftPane.showDisc ? parent.height - leftPane.discHeight : parent.height
                availableHeight: page.model.twoTabMode ? height : -1
                player: page.player
                model: page.model
            }
        }

        SwipeView {
            id: tabView
            objectName: "nowPlayingTabs"
            x: page.landscape ? parent.width / 2 : 0
            width: page.landscape ? parent.width / 2 : parent.width
            height: page.landscape ? parent.height : parent.height - portraitControls.height
            clip: true
            interactive: page.model.tabSwipeEnabled
            // the model's tab is the one shown; a swipe by the user tells the model
            function follow() {
                if (count > page.model.activeTabIndex && currentIndex !== page.model.activeTabIndex)
                    setCurrentIndex(page.model.activeTabIndex)
            }
            Connections {
                target: tabView.contentItem
                function onMovementEnded() { page.model.activeTabIndex = tabView.currentIndex }
            }
            onCountChanged: follow()
            Component.onCompleted: follow()
            Connections {
                target: page.model
                function onTabsChanged() { tabView.follow() }
            }

            Repeater {
                model: page.model.activeTabCount
                delegate: Loader {
                    required property int index
                    active: true
                    sourceComponent: index === 0 ? suggestions
                                   : page.model.twoTabMode ? (page.landscape ? lyricsTab : discWithLyrics)
                                   : index === 1 ? discTab : lyricsTab
                }
            }
        }

        ControlColumn {
            id: portraitControls
            visible: !page.landscape
            anchors.bottom: parent.bottom
            width: parent.width
            height: visible ? implicitHeight : 0
            availableHeight: -1
            player: page.player
            model: page.model
        }
    }

    Component {
        id: suggestions
        Loader { sourceComponent: page.suggestionPanel }
    }
    Component {
        id: discTab
        DiscCover {
            player: page.player
            square: page.model.squareCover
            turning: page.model.discTurning
            atRest: page.model.discAtRest
        }
    }
    Component {
        id: lyricsTab
        LyricView {
            lines: page.model.lyricLines
            adjuster: page.model.offsetAdjuster
            player: page.player
            onVolumeDragging: (active) => page.model.blockTabSwipe(active)
        }
    }
    Component {
        id: discWithLyrics
        Column {
            DiscCover {
                width: parent.width
                height: parent.height - 300
                player: page.player
                square: page.model.squareCover
                turning: page.model.discTurning
                atRest: page.model.discAtRest
            }
            LyricView {
                width: parent.width
                height: 300
                lines: page.model.lyricLines
                adjuster: page.model.offsetAdjuster
                player: page.player
                onVolumeDragging: (active) => page.model.blockTabSwipe(active)
            }
        }
    }
}
