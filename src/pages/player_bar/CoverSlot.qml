import QtQuick
import Velorin

// Where a player view shows the playing song's cover: the file the player found for it, else
// the album's cover as every list resolves it; the app icon while there is none.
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
        Image {
            objectName: "coverSlotAppIcon"
            source: AppPictures.appIcon
            sourceSize.width: Math.max(16, Math.min(width, height))
            sourceSize.height: Math.max(16, Math.min(width, height))
            fillMode: Image.PreserveAspectFit
        }
    }
}
