import QtQuick
import Velorin

// The "Add" sheet of the first song of the TV song list, its first row focused. Needs a
// profile in the TV layout with songs and playlists (--profile).
TvSongMenu {
    addSheet: true
}
