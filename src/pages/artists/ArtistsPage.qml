import QtQuick
import QtQuick.Controls
import Velorin

// Route "artists": the library's artists as a list (or a grid of round covers), with the search
// row, the filter control of the server kind and the letter strip on the right. The decisions
// are the controller's.
Item {
    id: page
    objectName: "artistsPage"
    property ArtistsPageController controller: PageState.keep("controller", controllerComponent)
    Component {
        id: controllerComponent
        ArtistsPageController {}
    }
    readonly property ArtistsPageController artistsController: controller
    readonly property real rowHeight: 64
    readonly property real headerHeight: artistsController.showSearch ? 16 + 38 + 8 : 16
    readonly property Flickable view: artistsController.grid ? grid : list

    Component.onCompleted: if (PageState.once("start")) artistsController.start()

    function reportShown() {
        const v = page.view
        if (artistsController.grid)
            artistsController.viewportChanged(v.contentY - v.originY, v.height, grid.cellHeight, page.headerHeight,
                                              artistsController.gridColumns(grid.width))
        else
            artistsController.viewportChanged(v.contentY - v.originY, v.height, page.rowHeight, page.headerHeight, 1)
    }
    function jumpTo(letter) {
        const v = page.view
        const columns = artistsController.grid ? artistsController.gridColumns(grid.width) : 1
        const rowHeight = artistsController.grid ? grid.cellHeight : page.rowHeight
        const offset = artistsController.jumpOffset(letter, rowHeight, page.headerHeight, columns)
        const most = Math.max(0, v.contentHeight - v.height)
        v.contentY = v.originY + Math.min(offset, most)
    }
    Connections {
        target: page.artistsController
        function onRowsChanged() { Qt.callLater(page.reportShown) }
        function onGridChanged() { Qt.callLater(page.reportShown) }
    }

    PageScaffold {
        id: scaffold
        anchors.fill: parent
        title: artistsController.title
        commandBarItems: [{ objectName: "artistsLayout", icon: artistsController.grid ? "reorder" : "crop_square",
                            label: artistsController.layoutText, action: () => artistsController.toggleGrid() }]

        Component {
            id: searchRow
            Item {
                width: parent ? parent.width : 0
                height: page.headerHeight
                Row {
                    visible: artistsController.showSearch
                    // the grid's own left margin already stands before its header
                    x: artistsController.grid ? 0 : 16
                    y: 16
                    width: parent.width - 32 - 20
                    height: 38
                    spacing: 8
                    ThemedTextField {
                        id: searchField
                        objectName: "artistSearchField"
                        PageState.keeps: ["text"]
                        width: parent.width - (filterButton.visible ? filterButton.width + parent.spacing : 0)
                        height: 38
                        leftPadding: 36
                        rightPadding: searchField.text !== "" ? 36 : 10
                        placeholderText: artistsController.searchPlaceholder
                        onTextEdited: artistsController.setSearchText(text)
                        Text {
                            anchors { left: parent.left; leftMargin: 10; verticalCenter: parent.verticalCenter }
                            font.family: AppIcons.fontFamily
                            font.pixelSize: 20
                            color: AppTheme.onSurfaceVariant
                            text: AppIcons.glyph("search")
                        }
                        ToolButton {
                            objectName: "artistSearchClear"
                            visible: searchField.text !== ""
                            anchors { right: parent.right; verticalCenter: parent.verticalCenter }
                            width: 32; height: 32
                            background: null
                            contentItem: Text {
                                horizontalAlignment: Text.AlignHCenter
                                verticalAlignment: Text.AlignVCenter
                                font.family: AppIcons.fontFamily
                                font.pixelSize: 18
                                color: AppTheme.onSurfaceVariant
                                text: AppIcons.glyph("close")
                            }
                            onClicked: {
                                searchField.clear()
                                artistsController.setSearchText("")
                            }
                        }
                    }
                    ToolButton {
                        id: filterButton
                        objectName: "artistFilterButton"
                        visible: artistsController.filterControl !== ""
                        width: 38; height: 38
                        background: Rectangle {
                            radius: 6
                            color: AppTheme.onBackground
                            opacity: filterButton.down ? 0.16 : filterButton.hovered ? 0.08 : 0
                        }
                        contentItem: Text {
                            horizontalAlignment: Text.AlignHCenter
                            verticalAlignment: Text.AlignVCenter
                            font.family: AppIcons.fontFamily
                            font.pixelSize: 22
                            color: artistsController.filterGlyph !== "filter_list" || artistsController.favoriteOn
                                   ? AppTheme.primary : AppTheme.onBackground
                            text: AppIcons.glyph(artistsController.filterControl === "favorite"
                                                 ? (artistsController.favoriteOn ? "star" : "star_border")
                                                 : artistsController.filterGlyph)
                        }
                        onClicked: {
                            if (artistsController.filterControl === "favorite") {
                                artistsController.toggleFavorite()
                                return
                            }
                            filterMenu.entries = artistsController.filterMenu()
                            filterMenu.parent = filterButton
                            filterMenu.x = filterButton.width - filterMenu.width
                            filterMenu.y = filterButton.height
                            filterMenu.open()
                        }
                    }
                }
            }
        }
        Component {
            id: footer
            LoadMoreIndicator {
                width: parent ? parent.width : 0
                loading: artistsController.loading
            }
        }

        ListView {
            id: list
            objectName: "artistList"
            PageState.keeps: ["contentY"]
            anchors.fill: parent
            visible: !artistsController.grid
            clip: true
            cacheBuffer: 256
            boundsBehavior: Flickable.StopAtBounds
            model: artistsController.grid ? null : artistsController.artists
            header: searchRow
            footer: footer
            ScrollBar.vertical: ScrollBar {}
            onContentYChanged: page.reportShown()
            onHeightChanged: page.reportShown()

            delegate: ItemDelegate {
                id: row
                required property int index
                required property string name
                required property string subtitle
                required property var cover
                required property string placeholder
                required property bool hasDuplicates
                objectName: "artistRow_" + index
                width: list.width - 20
                height: page.rowHeight
                background: Rectangle {
                    color: AppTheme.onSurface
                    opacity: row.down ? 0.1 : row.hovered ? 0.05 : 0
                }
                onClicked: artistsController.openArtist(index)
                // a long press copies the name instead of opening the artist
                onPressAndHold: artistsController.copyArtistName(index)
                contentItem: Item {
                    CoverImage {
                        id: picture
                        x: 8
                        anchors.verticalCenter: parent.verticalCenter
                        width: 40; height: 40
                        size: 40
                        radius: 20
                        fillMode: Image.PreserveAspectCrop
                        lazy: true
                        coverType: "artist"
                        itemId: row.cover.itemId || ""
                        coverArtId: row.cover.coverArtId || ""
                        artist: row.cover.artist || ""
                        title: row.cover.title || ""
                        serverId: row.cover.serverId || ""
                        placeholder: Component {
                            Rectangle {
                                anchors.fill: parent
                                radius: 20
                                color: AppTheme.surfaceVariant
                                Text {
                                    anchors.centerIn: parent
                                    font.pixelSize: 18; font.bold: true
                                    color: AppTheme.onSurfaceVariant
                                    textFormat: Text.PlainText
                                    text: row.placeholder
                                }
                            }
                        }
                        onCoverLoaded: (file) => artistsController.coverLoaded(row.index, file)
                    }
                    Text {
                        id: duplicateMarker
                        objectName: "artistDuplicateMarker"
                        visible: row.hasDuplicates
                        anchors { right: parent.right; rightMargin: 8; verticalCenter: parent.verticalCenter }
                        font.family: AppIcons.fontFamily
                        font.pixelSize: 14
                        color: AppTheme.onSurfaceVariant
                        text: AppIcons.glyph("library_music")
                    }
                    Column {
                        anchors { left: picture.right; leftMargin: 16
                                  right: duplicateMarker.visible ? duplicateMarker.left : parent.right; rightMargin: 8
                                  verticalCenter: parent.verticalCenter }
                        spacing: 2
                        Text {
                            objectName: "artistName"
                            width: parent.width
                            font.pixelSize: 15
                            color: AppTheme.onSurface
                            elide: Text.ElideRight
                            textFormat: Text.PlainText
                            text: row.name
                        }
                        Text {
                            objectName: "artistSongCount"
                            width: parent.width
                            font.pixelSize: 12
                            color: AppTheme.onSurfaceVariant
                            elide: Text.ElideRight
                            text: row.subtitle
                        }
                    }
                }
            }
        }

        GridView {
            id: grid
            objectName: "artistGrid"
            PageState.keeps: ["contentY"]
            anchors.fill: parent
            visible: artistsController.grid
            clip: true
            leftMargin: 16
            readonly property real tile: Math.floor(artistsController.tileWidth(width))
            cellWidth: tile + 16
            cellHeight: tile + 44 + 8
            cacheBuffer: 400
            boundsBehavior: Flickable.StopAtBounds
            model: artistsController.grid ? artistsController.artists : null
            header: searchRow
            footer: footer
            ScrollBar.vertical: ScrollBar {}
            onContentYChanged: page.reportShown()
            delegate: Item {
                id: cell
                required property int index
                required property string name
                required property var cover
                required property string placeholder
                width: grid.tile
                height: grid.tile + 44
                CoverCard {
                    objectName: "artistCard_" + cell.index
                    size: grid.tile
                    radius: grid.tile / 2
                    centred: true
                    lazy: true
                    cover: cell.cover
                    title: cell.name
                    placeholder: Component {
                        Rectangle {
                            radius: width / 2
                            color: AppTheme.surfaceVariant
                            Text {
                                anchors.centerIn: parent
                                font.pixelSize: 28; font.bold: true
                                color: AppTheme.onSurfaceVariant
                                textFormat: Text.PlainText
                                text: cell.placeholder
                            }
                        }
                    }
                    onCoverLoaded: (file) => artistsController.coverLoaded(cell.index, file)
                    onTapped: artistsController.openArtist(cell.index)
                }
            }
        }

        IndexBubble {
            id: bubble
            visible: letterBar.selectedIndex >= 0 && dragging
            property bool dragging: false
            x: letterBar.x - width - 24
        }
        AlphabetIndexBar {
            id: letterBar
            objectName: "artistLetterBar"
            // centred above the player bar, and shrunk to fit there when the window is short
            readonly property real room: parent.height - PageSpace.listBottomSpace - 8
            anchors { right: parent.right; rightMargin: 2; verticalCenter: parent.verticalCenter; verticalCenterOffset: -PageSpace.listBottomSpace / 2 }
            transformOrigin: Item.Right
            scale: implicitHeight > room && room > 0 ? room / implicitHeight : 1
            letters: artistsController.indexLetters
            reportIn: bubble.parent
            onSelect: (index, centre) => {
                bubble.letter = letters[index]
                bubble.y = centre.y - bubble.height / 2
                bubble.dragging = true
                page.jumpTo(letters[index])
            }
            onEnd: bubble.dragging = false
        }
    }

    AlbumMenu {
        id: filterMenu
        objectName: "artistFilterMenu"
        onChosen: (entry) => artistsController.chooseFilter(entry.key)
    }
}
