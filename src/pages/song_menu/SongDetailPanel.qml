import QtQuick
import QtQuick.Controls
import Velorin

// The song menu: the song's header with its rating and favourite mark, the actions on it and
// the ways to its artist, album and details. Opened with a row (`song`) or an item id (`songId`);
// "Remove" closes it with "removeFromSongList" for the list that opened it. The keys start on
// the first action; Tab walks the stars, the favourite mark and the actions (a remote's arrows
// too, through the popup layer), Enter, Space or select chooses one, Escape closes.
DialogPanel {
    id: panel
    objectName: "songDetailPanel"
    property var song
    property string songId: ""
    property bool inPlaylist: false
    property bool removable: inPlaylist
    property SongMenuController menu: SongMenuController {}
    property PlaybackOptions options: PlaybackOptions {}

    panelWidth: 420
    floating: false
    showHandle: true
    focus: true

    Component.onCompleted: {
        if (song !== undefined && song !== null)
            menu.song = song
        else if (songId !== "")
            menu.songId = songId
        Qt.callLater(focusFirstAction)
    }
    // The keys start on the first action that can be chosen, also once a song opened by its id
    // has come (its first actions are shown or enabled only then), unless they were moved.
    property Item firstAction: null
    function focusFirstAction() {
        if (panel.firstAction !== null && panel.Window.activeFocusItem !== panel.firstAction)
            return
        for (let i = 0; i < grid.children.length; ++i) {
            const tile = grid.children[i]
            if (tile.visible && tile.activeFocusOnTab) {
                tile.forceActiveFocus()
                panel.firstAction = tile
                return
            }
        }
    }
    Connections {
        target: panel.menu
        function onSongChanged() { Qt.callLater(panel.focusFirstAction) }
    }
    Keys.onEscapePressed: PopupLayer.hide()

    readonly property color textColor: AppTheme.onSurface
    readonly property var texts: menu.texts

    // The header card: cover, title with the rating or the artist line, the favourite mark.
    Rectangle {
        id: headerCard
        objectName: "songMenuHeader"
        anchors { left: parent.left; right: parent.right; top: parent.top; margins: 12 }
        height: 72
        radius: 12
        color: Qt.rgba(panel.textColor.r, panel.textColor.g, panel.textColor.b, 0.05)

        CoverImage {
            id: cover
            anchors { left: parent.left; leftMargin: 12; verticalCenter: parent.verticalCenter }
            size: 48
            radius: 6
            coverType: "album"
            itemId: panel.menu.cover.itemId || ""
            coverArtId: panel.menu.cover.coverArtId || ""
            album: panel.menu.cover.album || ""
            artist: panel.menu.cover.artist || ""
            serverId: panel.menu.cover.serverId || ""
        }
        Column {
            anchors { left: cover.right; leftMargin: 12; right: favourite.left; rightMargin: 8; verticalCenter: parent.verticalCenter }
            spacing: 4
            Text {
                objectName: "songMenuTitle"
                width: parent.width
                font.pixelSize: 16
                font.bold: true
                elide: Text.ElideRight
                maximumLineCount: 1
                textFormat: Text.PlainText
                color: panel.textColor
                text: panel.menu.title
            }
            Row {
                objectName: "songMenuRating"
                visible: panel.menu.showRating
                Repeater {
                    model: 5
                    Item {
                        id: star
                        required property int index
                        objectName: "songMenuStar_" + index
                        width: 32
                        height: 24
                        readonly property real fill: Math.max(0, Math.min(1, panel.menu.stars - index))
                        // the keys give the whole star
                        activeFocusOnTab: true
                        Keys.onPressed: (event) => {
                            event.accepted = TvKeys.isSelect(event.key) || event.key === Qt.Key_Space
                            if (event.accepted && !event.isAutoRepeat && !panel.menu.ratingInProgress)
                                panel.menu.rate(star.index + 1)
                        }
                        FocusRing { radius: 6; inset: -1 }
                        Text {
                            anchors.centerIn: parent
                            font.family: AppIcons.fontFamily
                            font.pixelSize: 24
                            color: "#FFC107"
                            text: AppIcons.glyph(parent.fill >= 1 ? "star" : parent.fill >= 0.5 ? "star_half" : "star_border")
                        }
                        MouseArea {
                            anchors.fill: parent
                            enabled: !panel.menu.ratingInProgress
                            onClicked: (mouse) => {
                                const half = panel.menu.halfStars && mouse.x < width / 2
                                panel.menu.rate(index + (half ? 0.5 : 1))
                            }
                        }
                    }
                }
            }
            Text {
                objectName: "songMenuArtistLine"
                visible: !panel.menu.showRating
                width: parent.width
                font.pixelSize: 13
                elide: Text.ElideRight
                maximumLineCount: 1
                textFormat: Text.PlainText
                color: Qt.rgba(panel.textColor.r, panel.textColor.g, panel.textColor.b, 0.6)
                text: panel.menu.artistLine
            }
        }
        MouseArea {
            id: favourite
            objectName: "songMenuFavourite"
            anchors { right: parent.right; rightMargin: 12; verticalCenter: parent.verticalCenter }
            width: 40
            height: 40
            onClicked: panel.menu.toggleStarred()
            activeFocusOnTab: true
            Keys.onPressed: (event) => {
                event.accepted = TvKeys.isSelect(event.key) || event.key === Qt.Key_Space
                if (event.accepted && !event.isAutoRepeat)
                    panel.menu.toggleStarred()
            }
            FocusRing { radius: 20 }
            Text {
                anchors.centerIn: parent
                font.family: AppIcons.fontFamily
                font.pixelSize: 24
                color: panel.menu.starred ? "#F44336" : panel.textColor
                text: AppIcons.glyph(panel.menu.starred ? "favorite" : "favorite_border")
            }
        }
    }

    component MenuTile: Item {
        id: tile
        property string icon
        property string label
        property bool active: true
        signal chosen()
        activeFocusOnTab: active
        Keys.onPressed: (event) => {
            event.accepted = TvKeys.isSelect(event.key) || event.key === Qt.Key_Space
            if (event.accepted && !event.isAutoRepeat && tile.active)
                tile.chosen()
        }
        // a tile the keys reach below the fold comes into view
        onActiveFocusChanged: if (activeFocus) TvScroll.showWhole(tile)
        FocusRing { radius: 10 }
        // the grid's cell: as many columns as keep a cell at most 100 wide
        width: parent ? parent.cellSize : 100
        height: width
        opacity: active ? 1 : 0.38
        Rectangle {
            id: circle
            anchors { horizontalCenter: parent.horizontalCenter; top: parent.top; topMargin: 10 }
            width: 44
            height: 44
            radius: 22
            // a remote's focus fills the circle too, to be seen from across a room
            readonly property bool filled: tile.activeFocus && AppFlags.tvMode
            color: filled ? AppTheme.primary
                 : tileArea.containsMouse && tile.active ? Qt.rgba(AppTheme.primary.r, AppTheme.primary.g, AppTheme.primary.b, 0.24)
                 : Qt.rgba(AppTheme.primary.r, AppTheme.primary.g, AppTheme.primary.b, 0.12)
            Text {
                anchors.centerIn: parent
                font.family: AppIcons.fontFamily
                font.pixelSize: 22
                color: circle.filled ? AppTheme.onPrimary : AppTheme.primary
                text: AppIcons.glyph(tile.icon)
            }
        }
        Text {
            anchors { top: circle.bottom; topMargin: 6; left: parent.left; right: parent.right; leftMargin: 2; rightMargin: 2 }
            horizontalAlignment: Text.AlignHCenter
            font.pixelSize: 12
            elide: Text.ElideRight
            maximumLineCount: 1
            color: AppTheme.onSurface
            text: tile.label
        }
        MouseArea {
            id: tileArea
            anchors.fill: parent
            hoverEnabled: true
            onClicked: if (tile.active) tile.chosen()
        }
    }

    Flickable {
        id: scroller
        anchors { left: parent.left; right: parent.right; top: headerCard.bottom; bottom: parent.bottom; margins: 12 }
        contentHeight: cards.height
        clip: true
        boundsBehavior: Flickable.StopAtBounds
        ScrollBar.vertical: ScrollBar {}

        Column {
            id: cards
            width: scroller.width
            spacing: 12

            Rectangle {
                width: parent.width
                height: grid.height
                radius: 12
                color: Qt.rgba(panel.textColor.r, panel.textColor.g, panel.textColor.b, 0.05)
                Flow {
                    id: grid
                    objectName: "songMenuActions"
                    width: parent.width
                    readonly property int columns: Math.max(1, Math.ceil(width / 100))
                    readonly property real cellSize: Math.floor(width / columns)
                    MenuTile {
                        objectName: "songMenuPlayNext"
                        icon: "queue_play_next"
                        label: panel.texts.playNext
                        active: panel.menu.playNextEnabled
                        onChosen: panel.menu.playNext()
                    }
                    MenuTile {
                        objectName: "songMenuPlayed"
                        visible: panel.menu.playedVisible
                        icon: "done_all"
                        label: panel.texts.played
                        onChosen: panel.menu.markPlayed()
                    }
                    MenuTile {
                        objectName: "songMenuAdd"
                        icon: "playlist_add"
                        label: panel.texts.add
                        onChosen: PopupLayer.show("AddToPlaylistPanel", { songs: [panel.menu.songId] })
                    }
                    MenuTile {
                        objectName: "songMenuRemove"
                        visible: panel.removable
                        icon: "remove_circle_outline"
                        label: panel.texts.remove
                        onChosen: PopupLayer.hide("removeFromSongList")
                    }
                    MenuTile {
                        objectName: "songMenuDownload"
                        visible: panel.menu.downloadVisible
                        icon: "file_download"
                        label: panel.texts.download
                        onChosen: panel.menu.download()
                    }
                    MenuTile {
                        objectName: "songMenuDeleteFile"
                        visible: panel.menu.deleteFileVisible
                        icon: "delete"
                        label: panel.texts.deleteFile
                        onChosen: panel.menu.deleteFile()
                    }
                    MenuTile {
                        objectName: "songMenuTimer"
                        icon: "timer"
                        label: panel.menu.timerLabel
                        // from here the chosen time is confirmed; the settings page shows the time left instead
                        onChosen: panel.options.sleepTimerRunning ? PopupLayer.show("SleepTimerConfirm")
                                                                  : PopupLayer.show("SleepTimerDialog", { showConfirmation: true })
                    }
                    MenuTile {
                        objectName: "songMenuSpeed"
                        icon: "slow_motion_video"
                        label: panel.texts.speed
                        onChosen: PopupLayer.show("PlaybackSpeedDialog")
                    }
                }
            }
            Rectangle {
                width: parent.width
                height: navigation.height
                radius: 12
                color: Qt.rgba(panel.textColor.r, panel.textColor.g, panel.textColor.b, 0.05)
                Flow {
                    id: navigation
                    objectName: "songMenuNavigation"
                    width: parent.width
                    readonly property real cellSize: grid.cellSize
                    MenuTile {
                        objectName: "songMenuArtist"
                        icon: "person"
                        label: panel.texts.artist
                        onChosen: panel.menu.openArtist()
                    }
                    MenuTile {
                        objectName: "songMenuAlbum"
                        icon: "album"
                        label: panel.texts.album
                        onChosen: panel.menu.openAlbum()
                    }
                    MenuTile {
                        objectName: "songMenuInfo"
                        icon: "info"
                        label: panel.texts.info
                        onChosen: panel.menu.openInfo()
                    }
                }
            }
        }
    }
}
