import QtQuick
import QtQuick.Controls
import Velorin

// The "Add" sheet: its content is the playlist chooser for `songs` (favourites first, then the
// server's playlists), given by the page. "Create Playlist" hides the popup layer without a
// result and then asks for the create-playlist flow with the same songs.
DialogPanel {
    id: panel
    objectName: "addToPlaylistPanel"
    property var songs: []
    signal createPlaylistRequested(var songs)

    showHandle: true
    floating: false

    function createPlaylist() {
        const chosen = panel.songs
        PopupLayer.hide()
        panel.createPlaylistRequested(chosen)
    }

    header: Component {
        Item {
            Text {
                objectName: "addToPlaylistTitle"
                anchors { left: parent.left; leftMargin: 16; verticalCenter: parent.verticalCenter }
                font.pixelSize: 16
                font.bold: true
                color: AppTheme.onSurface
                text: AppTexts.addToPlaylist
            }
            Button {
                objectName: "createPlaylistButton"
                anchors { right: parent.right; rightMargin: 16; verticalCenter: parent.verticalCenter }
                flat: true
                background: null
                contentItem: Text {
                    font.pixelSize: 14
                    color: AppTheme.primary
                    text: AppTexts.createPlaylist
                }
                onClicked: panel.createPlaylist()
            }
        }
    }
}
