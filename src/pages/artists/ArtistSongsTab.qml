import QtQuick
import QtQuick.Controls
import Velorin

// The artist page's songs: the artist's song list, highest rated first, 100 rows a page.
Item {
    id: tab
    objectName: "artistSongsTab"
    property var pageInfo: ({})
    property string noDataText

    // kept with the route, with the rows it loaded
    readonly property SongListPageController songsController: PageState.keep("artistSongs", songsComponent)
    Component {
        id: songsComponent
        SongListPageController { pageInfo: tab.pageInfo }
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
        PageState.keeps: ["contentY"]
        anchors.fill: parent
        pageController: songsController
    }
}
