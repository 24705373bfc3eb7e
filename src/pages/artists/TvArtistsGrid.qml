import QtQuick
import Velorin

// The artists pane of the TV Libraries tab: every artist as a round cover tile, moved through
// with the remote's arrows; select opens the artist's page.
FocusScope {
    id: pane
    objectName: "tvArtistsGrid"
    // The artists page's controller: the same rows, covers and navigation.
    property ArtistsPageController controller: PageState.keep("controller", controllerComponent)
    Component {
        id: controllerComponent
        ArtistsPageController {}
    }
    Component.onCompleted: if (PageState.once("start")) controller.start()

    // the rows on screen fetch their details
    function reportShown() {
        if (grid.count === 0)
            return
        const first = grid.indexAt(grid.contentX + 1, grid.contentY + 1)
        const last = grid.indexAt(grid.contentX + grid.width - 1, grid.contentY + grid.height - 1)
        controller.showRows(Math.max(0, first), last < 0 ? grid.count - 1 : last)
    }

    TvCoverGrid {
        id: grid
        objectName: "tvArtistsGridView"
        cardName: "tvArtistCard_"
        anchors.fill: parent
        round: true
        model: pane.controller.artists
        onContentYChanged: pane.reportShown()
        onCountChanged: Qt.callLater(pane.reportShown)
        onHeightChanged: Qt.callLater(pane.reportShown)
        onOpen: (index) => pane.controller.openArtist(index)
        footer: LoadMoreIndicator {
            width: grid.width - 16
            loading: pane.controller.loading
        }
    }
}
