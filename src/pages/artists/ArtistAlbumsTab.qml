import QtQuick
import QtQuick.Controls
import Velorin

// The artist page's albums: a grid of covers with the year under each, newest first.
Item {
    id: tab
    objectName: "artistAlbumsTab"
    required property ArtistDetailController detail

    BusyIndicator {
        anchors.centerIn: parent
        running: visible
        visible: grid.count === 0 && tab.detail.albumsLoading
    }
    Text {
        objectName: "artistAlbumsNoData"
        anchors.centerIn: parent
        visible: grid.count === 0 && !tab.detail.albumsLoading
        font.pixelSize: 14
        color: AppTheme.onSurfaceVariant
        text: tab.detail.noDataText
    }
    GridView {
        id: grid
        objectName: "artistAlbumsGrid"
        PageState.keeps: ["contentY"]
        anchors.fill: parent
        visible: count > 0
        clip: true
        leftMargin: 16
        topMargin: 16
        readonly property real tile: Math.floor(tab.detail.tileWidth(width))
        cellWidth: tile + 16
        cellHeight: tile + 44 + 8
        boundsBehavior: Flickable.StopAtBounds
        model: tab.detail.albums
        ScrollBar.vertical: ScrollBar {}
        delegate: Item {
            id: cell
            required property int index
            required property string title
            required property string subtitle
            required property var cover
            width: grid.tile
            height: grid.tile + 44
            CoverCard {
                objectName: "artistAlbum_" + cell.index
                size: grid.tile
                radius: 5
                fit: Image.PreserveAspectFit
                lazy: true
                cover: cell.cover
                title: cell.title
                subtitle: cell.subtitle
                onTapped: tab.detail.openAlbum(cell.index)
            }
        }
        footer: LoadMoreIndicator { width: grid.width - 16 }
    }
}
