import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Velorin

// Route "search" and "search/:keyword": the result of one keyword search (artists, albums and
// the playable songs), or the search history while there is no keyword. The page has no field
// of its own; the main window's search box opens it. Each section is one stop of the keyboard's
// Tab: the arrows walk its entries (Left and Right along a row, Up and Down down the songs and
// from section to section), Enter opens or plays the entry, the menu key opens a song's menu.
FocusScope {
    id: page
    objectName: "searchResultPage"
    property string keyword

    // A search typed in the window's box, or a history entry chosen here, brings the keys to
    // the first result once it shows, unless the user took them elsewhere meanwhile.
    readonly property bool searching: pageController.isSearching
    onSearchingChanged: if (!searching) Qt.callLater(focusResults)
    function focusResults() {
        const item = Window.activeFocusItem
        // the box's text field is the only one named so; the list alone holds no row yet
        const waiting = item === null || !item.visible || item === page || item === list
                        || item.objectName === "mainSearchBox"
        if (!waiting)
            return
        if (list.count > 0) {
            list.moveTo(0)
        } else {
            const rows = list.headerItem
            page.enterSection(rows.albums.count > 0 ? rows.albums : rows.artists.count > 0 ? rows.artists : null)
        }
    }
    // A control of the sections above the songs that takes the keys comes into sight.
    Connections {
        target: page.Window.window
        function onActiveFocusItemChanged() {
            const item = page.Window.activeFocusItem
            if (item && list.headerItem && page.isInside(item, list.headerItem))
                page.keepInSight(item)
        }
    }
    function isInside(item, ancestor) {
        for (let at = item; at; at = at.parent)
            if (at === ancestor)
                return true
        return false
    }
    function keepInSight(item) {
        const r = item.mapToItem(list.contentItem, 0, 0, item.width, item.height)
        if (r.y < list.contentY)
            list.contentY = r.y
        else if (r.y + r.height > list.contentY + list.height)
            list.contentY = r.y + r.height - list.height
    }
    // The section above or below one of them that has entries: artists, albums, songs.
    function sectionNext(from, down) {
        const rows = list.headerItem
        const order = [rows.artists, rows.albums, list]
        for (let i = order.indexOf(from) + (down ? 1 : -1); i >= 0 && i < order.length; i += down ? 1 : -1)
            if (order[i].count > 0 && order[i].visible)
                return order[i]
        return null
    }
    // Left and Right along a row of cards, Up and Down to the next section.
    function rowKey(row, event) {
        if (event.modifiers & (Qt.ControlModifier | Qt.AltModifier | Qt.MetaModifier))
            return
        let to = -1
        switch (event.key) {
        case Qt.Key_Left: to = row.currentIndex - 1; break
        case Qt.Key_Right: to = row.currentIndex + 1; break
        case Qt.Key_Home: to = 0; break
        case Qt.Key_End: to = row.count - 1; break
        case Qt.Key_Up:
        case Qt.Key_Down:
            page.enterSection(page.sectionNext(row, event.key === Qt.Key_Down))
            event.accepted = true
            return
        default:
            return
        }
        if (to >= 0 && to < row.count) {
            row.positionViewAtIndex(to, ListView.Contain)
            const card = row.itemAtIndex(to)
            if (card)
                card.forceActiveFocus()
            row.currentIndex = to
        }
        event.accepted = true
    }
    function enterSection(section) {
        if (!section)
            return false
        if (section.currentIndex < 0)
            section.currentIndex = 0
        section.forceActiveFocus()
        if (section.currentItem)
            section.currentItem.forceActiveFocus()
        return true
    }

    // kept with the route, with the results it found
    readonly property SearchResultPageController pageController: PageState.keep("controller", controllerComponent)
    Component {
        id: controllerComponent
        SearchResultPageController { routeKeyword: page.keyword }
    }
    // the first search runs once the page has been shown
    Component.onCompleted: if (PageState.once("start")) Qt.callLater(pageController.start)

    // Select mode shows this bar in the player bar's place.
    readonly property var listController: pageController.controller
    onListControllerChanged: if (listController) listController.setSelectionBar(selectionBar)
    Component {
        id: selectionBar
        SelectionActionBar {
            buttons: pageController.selectionButtons
            onAction: key => pageController.runSelectionAction(key)
            onClose: if (pageController.selectMode) pageController.toggleSelectMode(null)
        }
    }

    // the title: "Search: " and the route's keyword in the accent colour
    Item {
        id: header
        objectName: "searchHeader"
        anchors { left: parent.left; right: parent.right; top: parent.top }
        height: 72
        Row {
            anchors { left: parent.left; leftMargin: 24; right: parent.right; rightMargin: 16
                      bottom: parent.bottom; bottomMargin: 10 }
            spacing: 0
            Text {
                id: titleLabel
                objectName: "searchTitle"
                font.pixelSize: 26; font.bold: true
                color: AppTheme.onBackground
                text: pageController.titleText + ": "
            }
            Text {
                objectName: "searchTitleKeyword"
                width: Math.min(implicitWidth, parent.width - titleLabel.width)
                font.pixelSize: 26; font.bold: true
                color: AppTheme.primary
                elide: Text.ElideRight
                textFormat: Text.PlainText
                text: pageController.routeKeyword
            }
        }
    }

    ListView {
        id: list
        objectName: "searchList"
        anchors { left: parent.left; right: parent.right; top: header.bottom; bottom: parent.bottom }
        clip: true
        model: pageController.hasResult ? pageController.songs : null
        // the place the user left, and the sections it stands among
        PageState.keeps: ["contentY", "placedFor"]
        // the sections the view was last set at the top of (the header's `sections`)
        property string placedFor
        boundsBehavior: Flickable.StopAtBounds
        ScrollBar.vertical: ScrollBar {}
        focus: true
        // the arrows below, without modifiers: Ctrl and Alt with them are the window's
        keyNavigationEnabled: false
        // The sections from their top (a view that kept its first song in place would cut the
        // cards above it). A song that holds the keys stays in sight: the view then starts at
        // the first section edge from there on, so no row of cards is cut at the top.
        // The same sections again (the page built anew, or shown again after others covered
        // it) keep the user's place.
        function showStart() {
            if (!headerItem || headerItem.sections === placedFor)
                return
            placedFor = headerItem.sections
            positionViewAtBeginning()
            if (!currentItem || !currentItem.activeFocus)
                return
            positionViewAtIndex(currentIndex, ListView.Contain)
            if (!headerItem)
                return
            for (const edge of headerItem.sectionEdges) {
                const at = headerItem.y + edge
                if (at >= contentY - 0.5) {
                    contentY = at
                    return
                }
            }
        }
        // the focus first, the current row after: a row that holds the keys stays a stop of Tab
        function moveTo(i) {
            if (i < 0 || i >= count)
                return
            positionViewAtIndex(i, ListView.Contain)
            const row = itemAtIndex(i)
            if (row)
                row.forceActiveFocus()
            currentIndex = i
        }
        Keys.onPressed: (event) => {
            if (event.modifiers & (Qt.ControlModifier | Qt.AltModifier | Qt.MetaModifier))
                return
            switch (event.key) {
            case Qt.Key_Up:
                if (currentIndex > 0)
                    moveTo(currentIndex - 1)
                else
                    page.enterSection(page.sectionNext(list, false))
                break
            case Qt.Key_Down: moveTo(currentIndex + 1); break
            case Qt.Key_Home: moveTo(0); break
            case Qt.Key_End: moveTo(count - 1); break
            case Qt.Key_PageUp: moveTo(Math.max(0, currentIndex - 8)); break
            case Qt.Key_PageDown: moveTo(Math.min(count - 1, currentIndex + 8)); break
            default: return
            }
            event.accepted = true
        }

        header: Column {
            width: list.width
            spacing: 0
            // the rows of cards, for the keys' way between the sections
            readonly property ListView artists: artistRow
            readonly property ListView albums: albumRow
            // where the sections shown begin, top to bottom
            readonly property var sectionEdges: [artistsSection, albumsSection, songsHeader]
                .filter(section => section.visible).map(section => section.y)
            // Which sections there are, from the search state (not from their items' `visible`,
            // which a covered page turns off).
            readonly property string sections: [pageController.keyword, pageController.showHistory,
                pageController.showHistory ? pageController.history.join("\n") : "", pageController.isSearching,
                pageController.showNoData,
                pageController.hasResult, artistRow.count, albumRow.count,
                pageController.hasResult ? pageController.songs.count : 0].join("|")
            // The sections change with the search state, not while the user scrolls: a new
            // state starts at the top (the view would otherwise keep its first song in place),
            // unless a song holds the keys: that one stays in sight.
            onHeightChanged: Qt.callLater(list.showStart)

            // the history, while there is no keyword
            Column {
                objectName: "historySection"
                visible: pageController.showHistory
                width: parent.width
                spacing: 8
                Item {
                    width: parent.width
                    height: 36
                    Text {
                        anchors { left: parent.left; leftMargin: 24; verticalCenter: parent.verticalCenter }
                        font.pixelSize: 18; font.bold: true
                        color: AppTheme.onBackground
                        text: pageController.historyText
                    }
                    SearchTextButton {
                        objectName: "clearHistoryButton"
                        anchors { right: parent.right; rightMargin: 16; verticalCenter: parent.verticalCenter }
                        label: pageController.clearText
                        onClicked: pageController.clearHistory()
                    }
                }
                Flow {
                    anchors { left: parent.left; leftMargin: 24; right: parent.right; rightMargin: 24 }
                    spacing: 8
                    Repeater {
                        model: pageController.history
                        delegate: Rectangle {
                            id: chip
                            required property string modelData
                            objectName: "historyChip"
                            activeFocusOnTab: true
                            // Enter searches the entry; Delete takes it away, as a long press does
                            Keys.onReturnPressed: pageController.searchHistoryEntry(chip.modelData)
                            Keys.onEnterPressed: pageController.searchHistoryEntry(chip.modelData)
                            Keys.onDeletePressed: pageController.removeHistoryEntry(chip.modelData)
                            FocusRing { radius: 16 }
                            height: 32
                            radius: 16
                            width: Math.min(chipText.implicitWidth + 28, parent.width)
                            color: chipArea.containsMouse ? Qt.rgba(0.5, 0.5, 0.5, 0.25) : Qt.rgba(0.5, 0.5, 0.5, 0.14)
                            Text {
                                id: chipText
                                anchors { fill: parent; leftMargin: 14; rightMargin: 14 }
                                verticalAlignment: Text.AlignVCenter
                                horizontalAlignment: Text.AlignHCenter
                                font.pixelSize: 14
                                elide: Text.ElideRight
                                maximumLineCount: 1
                                textFormat: Text.PlainText
                                color: AppTheme.onSurface
                                text: chip.modelData
                            }
                            MouseArea {
                                id: chipArea
                                anchors.fill: parent
                                hoverEnabled: true
                                onClicked: pageController.searchHistoryEntry(chip.modelData)
                                onPressAndHold: pageController.removeHistoryEntry(chip.modelData)
                            }
                        }
                    }
                }
                Item { width: 1; height: 8 }
            }

            // busy while a run waits; "No Data" after a reply with nothing in it
            Item {
                objectName: "searchStatus"
                visible: pageController.isSearching || pageController.showNoData
                width: parent.width
                height: visible ? 160 : 0
                BusyIndicator {
                    objectName: "searchBusy"
                    anchors.centerIn: parent
                    visible: pageController.isSearching
                    running: visible
                }
                Text {
                    objectName: "searchNoData"
                    anchors.centerIn: parent
                    visible: !pageController.isSearching && pageController.showNoData
                    font.pixelSize: 16
                    color: "#FF9E9E9E"
                    text: pageController.noDataText
                }
            }

            // artists: round pictures with their names
            Column {
                id: artistsSection
                objectName: "artistsSection"
                // the row's count: reading the list again would copy every artist into the script
                visible: artistRow.count > 0
                width: parent.width
                SearchSectionHeading { text: pageController.artistsText }
                ListView {
                    id: artistRow
                    objectName: "artistRow"
                    width: parent.width
                    keyNavigationEnabled: false
                    Keys.onPressed: (event) => page.rowKey(artistRow, event)
                    height: 100 + 4 + 20 + 12
                    orientation: ListView.Horizontal
                    leftMargin: 24
                    rightMargin: 24
                    spacing: 20
                    clip: true
                    boundsBehavior: Flickable.StopAtBounds
                    model: pageController.artists
                    delegate: CoverCard {
                        required property var modelData
                        required property int index
                        objectName: "artistCard"
                        // the row is one stop of Tab: its current card
                        activeFocusOnTab: ListView.isCurrentItem
                        onActiveFocusChanged: if (activeFocus) ListView.view.currentIndex = index
                        // covers are looked up after the first frame of the result
                        lazy: true
                        size: 100
                        radius: 50
                        centred: true
                        cover: modelData.cover
                        title: modelData.name
                        placeholder: Component {
                            Rectangle {
                                radius: 50
                                color: AppTheme.dark ? "#424242" : "#E0E0E0"
                                Text {
                                    anchors.centerIn: parent
                                    font.family: AppIcons.fontFamily
                                    font.pixelSize: 52
                                    color: Qt.rgba(AppTheme.onSurface.r, AppTheme.onSurface.g, AppTheme.onSurface.b, 0.65)
                                    text: AppIcons.glyph("person")
                                }
                            }
                        }
                        onCoverLoaded: (file) => pageController.setArtistPicture(index, file)
                        onTapped: pageController.tapArtist(index)
                    }
                }
            }

            // albums: covers with the title and the artists
            Column {
                id: albumsSection
                objectName: "albumsSection"
                visible: albumRow.count > 0
                width: parent.width
                SearchSectionHeading { text: pageController.albumsText }
                ListView {
                    id: albumRow
                    objectName: "albumRow"
                    width: parent.width
                    keyNavigationEnabled: false
                    Keys.onPressed: (event) => page.rowKey(albumRow, event)
                    height: 140 + 4 + 40 + 12
                    orientation: ListView.Horizontal
                    leftMargin: 24
                    rightMargin: 24
                    spacing: 20
                    clip: true
                    boundsBehavior: Flickable.StopAtBounds
                    model: pageController.albums
                    delegate: CoverCard {
                        required property var modelData
                        required property int index
                        objectName: "albumCard"
                        activeFocusOnTab: ListView.isCurrentItem
                        onActiveFocusChanged: if (activeFocus) ListView.view.currentIndex = index
                        lazy: true
                        size: 140
                        cover: modelData.cover
                        title: modelData.title
                        subtitle: modelData.subtitle
                        subtitleLinked: true
                        onTapped: pageController.tapAlbum(index)
                        onSubtitleTapped: pageController.tapAlbumArtist(index)
                    }
                }
            }

            // the songs' heading with multi-select
            Item {
                id: songsHeader
                objectName: "songsHeader"
                visible: pageController.hasResult && pageController.songs.count > 0
                width: parent.width
                height: visible ? 44 : 0
                Text {
                    anchors { left: parent.left; leftMargin: 24; verticalCenter: parent.verticalCenter }
                    font.pixelSize: 18; font.bold: true
                    color: AppTheme.onBackground
                    text: pageController.songsText
                }
                Row {
                    anchors { right: parent.right; rightMargin: 16; verticalCenter: parent.verticalCenter }
                    spacing: 4
                    SearchTextButton {
                        objectName: "selectAllButton"
                        visible: pageController.selectMode
                        glyph: pageController.allSelected ? "check_box" : "check_box_outline_blank"
                        label: pageController.selectAllText
                        onClicked: pageController.toggleSelectAll()
                    }
                    SearchTextButton {
                        objectName: "multiSelectButton"
                        label: pageController.selectMode ? pageController.finishedText : pageController.multiSelectText
                        onClicked: pageController.toggleSelectMode(pageController.selectMode ? null : selectionBar)
                    }
                }
            }
        }

        delegate: SongTile {
            required property int index
            objectName: "searchSongTile"
            listIndex: index
            rowCount: ListView.view ? ListView.view.count : 0
            // the songs are one stop of Tab: the current row
            activeFocusOnTab: ListView.isCurrentItem
            onActiveFocusChanged: if (activeFocus) ListView.view.currentIndex = index
            look: { pageController.rowsRevision; return pageController.lookAt(index) }
            onTapped: pageController.tapSong(index)
        }

        footer: LoadMoreIndicator {
            visible: pageController.hasResult && pageController.songs.count > 0
            height: visible ? implicitHeight : 0
            addBottomSpace: !pageController.selectMode
        }
    }
}
