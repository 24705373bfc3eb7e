import QtQuick
import Velorin

// Where a player view shows the playing song's cover: the file the player found for it, else
// the album's cover as every list resolves it; the music-note mark while there is none.
Item {
    id: slot
    objectName: "coverSlot"
    property PlayerBarState player
    property real radius: 4
    // false: nothing shows until a cover has loaded (backgrounds)
    property bool placeholder: true
    property int fillMode: Image.PreserveAspectFit
    readonly property bool hasCover: cover.hasCover

    CoverImage {
        id: cover
        anchors.fill: parent
        size: Math.min(slot.width, slot.height)
        radius: slot.radius
        fillMode: slot.fillMode
        color: "transparent"
        source: slot.player ? slot.player.coverSource : ""
        coverType: "album"
        itemId: slot.player ? slot.player.albumId : ""
        coverArtId: slot.player ? slot.player.coverArtId : ""
        album: slot.player ? slot.player.album : ""
        artist: slot.player ? slot.player.artist : ""
        serverId: slot.player ? slot.player.serverId : ""
        placeholder: slot.placeholder ? noteMark : null
    }
    Component {
        id: noteMark
        Rectangle {
            radius: slot.radius
            color: Qt.rgba(0.5, 0.5, 0.5, 0.25)
            Text {
                anchors.centerIn: parent
                text: AppIcons.glyph("music_note")
                font.family: AppIcons.fontFamily
                font.pixelSize: Math.max(8, Math.min(parent.width, parent.height) * 0.5)
                color: Qt.rgba(1, 1, 1, 0.7)
            }
        }
    }
}
