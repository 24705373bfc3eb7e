import QtQuick
import Velorin

// The playing song's title, its artist and album, with the favourite mark.
Row {
    id: block
    objectName: "nowPlayingTitleBlock"
    property PlayerBarState player
    spacing: 8
    Column {
        width: block.width - heart.width - block.spacing
        spacing: 2
        Text {
            objectName: "nowPlayingTitle"
            width: parent.width
            height: 30
            verticalAlignment: Text.AlignVCenter
            elide: Text.ElideRight
            textFormat: Text.PlainText
            font.pixelSize: 20
            font.weight: Font.Bold
            color: "white"
            text: block.player.hasItem ? block.player.title : PlayerTexts.songName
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
                objectName: "nowPlayingArtist"
                width: parent.width - (block.player.hasCachedFile ? 20 : 0)
                maximumLineCount: 2
                wrapMode: Text.Wrap
                elide: Text.ElideRight
                textFormat: Text.PlainText
                font.pixelSize: 16
                color: Qt.rgba(1, 1, 1, 0.7)
                text: block.player.hasItem ? block.player.artist + " - " + block.player.album : PlayerTexts.artistName
            }
        }
    }
    PlayerIconButton {
        id: heart
        objectName: "nowPlayingFavorite"
        anchors.verticalCenter: parent.verticalCenter
        size: 24
        // starring goes through the shared star action, which is not part of the program yet
        enabled: false
        color: block.player.starred ? "red" : "white"
        glyph: AppIcons.glyph(block.player.starred ? "favorite" : "favorite_border")
    }
}
