import QtQuick
import Velorin

// The albums of the TV layout: the grid alone, a cover tile per album that the remote's arrows
// move between and its select opens. Built by the "albums" route as a page of its own (with a
// title, Back returns), and by the Libraries tab as a pane (`embedded`, no frame).
FocusScope {
    id: page
    objectName: "tvAlbumsPage"
    property bool embedded: false
    // The route's genre: only that genre's albums.
    property var genre: undefined

    // The desktop page's controller: the same rows, loading and navigation.
    property AlbumsPageController controller: PageState.keep("controller", controllerComponent)
    Component {
        id: controllerComponent
        AlbumsPageController {}
    }
    Component.onCompleted: {
        if (!PageState.once("start"))
            return
        controller.genre = page.genre
        controller.start()
    }

    PageScaffold {
        anchors.fill: parent
        visible: !page.embedded
        title: page.embedded ? "" : page.controller.title
    }

    TvCoverGrid {
        id: grid
        objectName: "tvAlbumsGrid"
        cardName: "tvAlbumCard_"
        anchors.fill: parent
        anchors.topMargin: page.embedded ? 0 : 96
        model: page.controller.albums
        onContentYChanged: page.controller.onScrolled(contentY - originY, Math.max(0, contentHeight - height))
        onOpen: (index) => page.controller.openAlbum(index)
        footer: LoadMoreIndicator {
            width: grid.width - 16
            loading: page.controller.loading
            failed: page.controller.failed
        }
    }
}
