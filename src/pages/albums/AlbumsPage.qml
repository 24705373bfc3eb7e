import QtQuick
import QtQuick.Controls
import Velorin

// Route "albums" on the desktop: the library's albums as a grid of covers, with the search
// field, the filter menu and the "Sort Method" command. The decisions are the controller's.
Item {
    id: page
    objectName: "albumsPage"
    // The route's genre: only that genre's albums, without search, filter or sort.
    property var genre: undefined

    // A controller of the page's own (tests); by default one over the program's data.
    property AlbumsPageController controller: PageState.keep("controller", controllerComponent)
    Component {
        id: controllerComponent
        AlbumsPageController {}
    }
    readonly property AlbumsPageController albumsController: controller
    Component.onCompleted: {
        if (!PageState.once("start"))
            return
        controller.genre = page.genre
        controller.start()
    }

    function openSortMenu() {
        sortMenu.entries = albumsController.sortMenu()
        const command = scaffold.findCommand("albumsSort")
        if (command) {
            const p = command.mapToItem(page, 0, command.height)
            sortMenu.x = Math.max(0, Math.min(page.width - sortMenu.width, p.x + command.width / 2 - sortMenu.width / 2))
            sortMenu.y = p.y
        }
        sortMenu.open()
    }

    PageScaffold {
        id: scaffold
        anchors.fill: parent
        title: albumsController.title
        commandBarItems: albumsController.showSortCommand
            ? [{ objectName: "albumsSort", icon: "sort", label: albumsController.sortText, action: page.openSortMenu }]
            : []

        function findCommand(name) {
            const stack = [scaffold]
            while (stack.length > 0) {
                const item = stack.pop()
                if (item.objectName === name)
                    return item
                for (let i = 0; i < item.children.length; ++i)
                    stack.push(item.children[i])
            }
            return null
        }

        GridView {
            id: grid
            objectName: "albumsGrid"
            PageState.keeps: ["contentY"]
            anchors.fill: parent
            clip: true
            // the right padding is the spacing after the last column
            leftMargin: 16
            readonly property real tile: albumsController.tileWidth(width)
            cellWidth: tile + 16
            cellHeight: tile + 44 + 8
            cacheBuffer: 400
            boundsBehavior: Flickable.StopAtBounds
            model: albumsController.albums
            ScrollBar.vertical: ScrollBar {}
            onContentYChanged: albumsController.onScrolled(contentY - originY, Math.max(0, contentHeight - height))

            header: Item {
                width: grid.width - 16
                height: albumsController.showSearch ? 38 + 32 : 16
                Row {
                    visible: albumsController.showSearch
                    x: 0
                    y: 16
                    width: parent.width - 16
                    height: 38
                    spacing: 8
                    TextField {
                        id: searchField
                        objectName: "albumSearchField"
                        PageState.keeps: ["text"]
                        width: parent.width - (filterButton.visible ? filterButton.width + parent.spacing : 0)
                        height: 38
                        leftPadding: 36
                        rightPadding: clearButton.visible ? 36 : 12
                        placeholderText: albumsController.searchPlaceholder
                        color: AppTheme.onSurface
                        placeholderTextColor: AppTheme.onSurfaceVariant
                        background: Rectangle { radius: 6; color: AppTheme.surfaceVariant }
                        onTextEdited: albumsController.setSearchText(text)
                        Text {
                            anchors { left: parent.left; leftMargin: 10; verticalCenter: parent.verticalCenter }
                            font.family: AppIcons.fontFamily
                            font.pixelSize: 20
                            color: AppTheme.onSurfaceVariant
                            text: AppIcons.glyph("search")
                        }
                        ToolButton {
                            id: clearButton
                            objectName: "albumSearchClear"
                            visible: searchField.text !== ""
                            anchors { right: parent.right; verticalCenter: parent.verticalCenter }
                            width: 32; height: 32
                            contentItem: Text {
                                horizontalAlignment: Text.AlignHCenter
                                verticalAlignment: Text.AlignVCenter
                                font.family: AppIcons.fontFamily
                                font.pixelSize: 18
                                color: AppTheme.onSurfaceVariant
                                text: AppIcons.glyph("close")
                            }
                            background: null
                            onClicked: {
                                searchField.clear()
                                albumsController.setSearchText("")
                            }
                        }
                    }
                    ToolButton {
                        id: filterButton
                        objectName: "albumFilterButton"
                        visible: albumsController.showFilter
                        width: 38; height: 38
                        contentItem: Text {
                            horizontalAlignment: Text.AlignHCenter
                            verticalAlignment: Text.AlignVCenter
                            font.family: AppIcons.fontFamily
                            font.pixelSize: 22
                            color: albumsController.filterActive ? AppTheme.primary : AppTheme.onBackground
                            text: AppIcons.glyph(albumsController.filterActive ? "filter_alt" : "filter_list")
                        }
                        background: Rectangle {
                            radius: 6
                            color: AppTheme.onBackground
                            opacity: filterButton.down ? 0.16 : filterButton.hovered ? 0.08 : 0
                        }
                        onClicked: {
                            filterMenu.entries = albumsController.filterMenu()
                            filterMenu.parent = filterButton
                            filterMenu.x = filterButton.width - filterMenu.width
                            filterMenu.y = filterButton.height
                            filterMenu.open()
                        }
                    }
                }
            }

            delegate: Item {
                id: cell
                required property int index
                required property string title
                required property string subtitle
                required property var cover
                width: grid.tile
                height: grid.tile + 44
                CoverCard {
                    objectName: "albumCard_" + cell.index
                    anchors.verticalCenter: parent.verticalCenter
                    size: grid.tile
                    radius: 5
                    fit: Image.PreserveAspectFit
                    lazy: true
                    cover: cell.cover
                    title: cell.title
                    subtitle: cell.subtitle
                    subtitleLinked: true
                    onTapped: albumsController.openAlbum(cell.index)
                    onSubtitleTapped: albumsController.openArtist(cell.index)
                }
            }

            footer: LoadMoreIndicator {
                width: grid.width - 16
                loading: albumsController.loading
                failed: albumsController.failed
            }
        }
    }

    AlbumMenu {
        id: filterMenu
        objectName: "albumFilterMenu"
        onChosen: (entry) => albumsController.chooseFilterEntry(entry.key)
    }
    AlbumMenu {
        id: sortMenu
        objectName: "albumSortMenu"
        dim: true
        modal: true
        onChosen: (entry) => albumsController.chooseSortEntry(entry.index)
    }
}
