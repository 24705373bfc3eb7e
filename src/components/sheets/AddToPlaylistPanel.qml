import QtQuick
import QtQuick.Controls
import Velorin

// The "Add" sheet: the playlist chooser for `songs` (server item ids; favourites first, then the
// server's plain playlists). "Create Playlist" hides the popup layer without a result and then
// runs the create-playlist flow with the same songs.
DialogPanel {
    id: panel
    objectName: "addToPlaylistPanel"
    property var songs: []
    signal createPlaylistRequested(var songs)

    showHandle: true
    floating: false
    panelWidth: 380
    // Off when the opener runs its own create-playlist flow on createPlaylistRequested.
    property bool createsPlaylist: true

    function createPlaylist() {
        const chosen = panel.songs
        PopupLayer.hide()
        panel.createPlaylistRequested(chosen)
        if (panel.createsPlaylist)
            list.controller.createPlaylist(chosen)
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
                // Enter on the desktop; in the TV layout the popup layer presses it when select is let go
                Keys.onPressed: (event) => {
                    event.accepted = !AppFlags.tvMode && (event.key === Qt.Key_Return || event.key === Qt.Key_Enter)
                    if (event.accepted)
                        clicked()
                }
                FocusRing { radius: 8 }
            }
        }
    }

    AddToPlaylistList {
        id: list
        anchors.fill: parent
        songIds: panel.songs
    }
}
