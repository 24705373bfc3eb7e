import QtQuick
import Velorin

// The playing song's title, its artist and album as links, the favourite mark and the
// details button.
Row {
    id: block
    objectName: "nowPlayingTitleBlock"
    property PlayerBarState player
    spacing: 4

    function escaped(text) {
        return String(text).replace(/&/g, "&amp;").replace(/</g, "&lt;").replace(/>/g, "&gt;").replace(/"/g, "&quot;")
    }

    Column {
        width: block.width - heart.width - details.width - 2 * block.spacing
        anchors.verticalCenter: parent.verticalCenter
        spacing: 2
        MarqueeText {
            objectName: "nowPlayingTitle"
            width: parent.width
            height: 30
            centreWhenFits: false
            // a pause of 3 s after each round
            startDelay: 3000
            font.pixelSize: 20
            font.weight: Font.Bold
            color: "white"
            text: block.player.hasItem ? block.player.title : PlayerTexts.songName
            TapHandler {
                enabled: block.player.hasItem
                onTapped: {
                    Shell.router.push("/song_info?id=" + encodeURIComponent(block.player.itemId))
                    FullScreenPlayerFlag.closeFullScreenPlayer()
                }
            }
        }
        Row {
            width: parent.width
            spacing: 4
            Text {
                objectName: "cachedFileMark"
                visible: block.player.hasCachedFile
                anchors.verticalCenter: parent.verticalCenter
                font.family: AppIcons.fontFamily
                font.pixelSize: 16
                color: Qt.rgba(1, 1, 1, 0.7)
                text: AppIcons.glyph("offline_pin")
            }
            Text {
                id: links
                objectName: "nowPlayingArtist"
                width: parent.width - (block.player.hasCachedFile ? 20 : 0)
                maximumLineCount: 2
                wrapMode: Text.Wrap
                elide: Text.ElideRight
                textFormat: Text.StyledText
                font.pixelSize: 16
                color: Qt.rgba(1, 1, 1, 0.7)
                linkColor: color
                readonly property string artistText: block.player.hasItem ? block.player.artist : PlayerTexts.artistName
                text: '<a href="artist">' + block.escaped(artistText) + '</a>'
                      + (block.player.hasItem ? ' - <a href="album">' + block.escaped(block.player.album) + '</a>' : '')
                onLinkActivated: (link) => {
                    if (link === "artist") {
                        block.player.openArtist()
                        return
                    }
                    const query = block.player.currentAlbumQuery()
                    if (Object.keys(query).length === 0)
                        return
                    Shell.router.pushNamed("songs", {}, query)
                    FullScreenPlayerFlag.closeFullScreenPlayer()
                }
                HoverHandler { cursorShape: links.hoveredLink.length > 0 ? Qt.PointingHandCursor : Qt.ArrowCursor }
            }
        }
    }
    PlayerIconButton {
        id: heart
        objectName: "nowPlayingFavorite"
        anchors.verticalCenter: parent.verticalCenter
        size: 24
        color: block.player.starred ? "red" : "white"
        glyph: AppIcons.glyph(block.player.starred ? "favorite" : "favorite_border")
        onClicked: block.player.toggleStarred()
    }
    PlayerIconButton {
        id: details
        objectName: "nowPlayingDetails"
        anchors.verticalCenter: parent.verticalCenter
        size: 24
        color: "white"
        enabled: block.player.songMenuAvailable
        glyph: AppIcons.glyph("more_vert")
        onClicked: block.player.openSongMenu()
    }
}
