import QtQuick
import QtQuick.Controls
import Velorin

// The artist page's songs: the artist's song list, highest rated first, 100 rows a page.
Item {
    id: tab
    objectName: "artistSongsTab"
    property var pageInfo: ({})
    property string noDataText

    SongListPageController {
        id: songsController
        pageInfo: tab.pageInfo
    }

    BusyIndicator {
        anchors.centerIn: parent
        running: visible
        visible: songs.rows && songs.rows.count === 0 && songsController.controller && songsController.controller.isLoading
    }
    Text {
        objectName: "artistSongsNoData"
        anchors.centerIn: parent
        visible: songs.rows && songs.rows.count === 0 && !(songsController.controller && songsController.controller.isLoading)
        font.pixelSize: 14
        color: AppTheme.onSurfaceVariant
        text: tab.noDataText
    }
    SongRowsView {
        id: songs
        objectName: "artistSongList"
        anchors.fill: parent
        pageController: songsController
    }
}
