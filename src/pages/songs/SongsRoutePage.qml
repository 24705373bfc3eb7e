import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import QtQuick.Window
import Velorin

// Route "songs": one list of songs (all songs, favourites, a playlist, an album, a folder, …)
// with its header, the pinned play bar, the in-list search and the rows. The decisions are the
// page controller's; this file only lays them out. The list has the keys whenever the page does.
FocusScope {
    id: page
    objectName: "songsRoutePage"
    property var pageInfo: ({})
    property string pageKey

    readonly property real headerHeight: 152
    readonly property real coverSize: 120
    readonly property real playBarHeight: 64

    // kept with the route, with the rows it loaded
    readonly property SongListPageController pageController: PageState.keep("controller", controllerComponent)
    Component {
        id: controllerComponent
        SongListPageController {
            pageInfo: page.pageInfo
            headerHeight: page.headerHeight
        }
    }
    readonly property var listController: pageController.controller
    readonly property var rows: pageController.source
    // the page takes the keys when it opens, and again when the user comes back to it
    StackView.onActivated: forceActiveFocus()
    // Select mode shows this bar in the player bar's place.
    onListControllerChanged: if (listController) listController.setSelectionBar(selectionBar)
    Component.onCompleted: if (listController) listController.setSelectionBar(selectionBar)
    Component {
        id: selectionBar
        SelectionActionBar {
            buttons: pageController.selectionButtons
            onAction: key => pageController.runSelectionAction(key)
            onClose: if (page.listController && page.listController.selectMode) page.listController.toggleSelectMode(null)
        }
    }

    PageScaffold {
        anchors.fill: parent
        title: pageController.title
        commandBarItems: [{ objectName: "listMenuButton", icon: "more_vert", label: pageController.moreText, action: page.openListMenu }]

        ListView {
            id: list
            objectName: "songList"
            PageState.keeps: ["contentY"]
            anchors.fill: parent
            clip: true
            model: page.rows
            // Two rows either side: enough for wheel scrolling, and a long jump builds only
            // the rows it shows.
            cacheBuffer: 128
            boundsBehavior: Flickable.StopAtBounds
            // the keys move the view (below), not an unseen current row
            keyNavigationEnabled: false
            // Shown whenever the list is longer than the view, with a handle a pointer can take
            // however long the list is. Its track starts below the pinned play bar, and it is
            // drawn over the bar while the header is in view, so the handle is never hidden.
            ScrollBar.vertical: ScrollBar {
                objectName: "songListScrollBar"
                parent: list.parent
                z: 1
                anchors { top: list.top; topMargin: page.playBarHeight; right: list.right; bottom: list.bottom }
                policy: size < 1 ? ScrollBar.AlwaysOn : ScrollBar.AsNeeded
                // a handle of 40 px at least: 100,000 rows would make it a sliver
                minimumSize: height > 0 ? Math.min(1, 40 / height) : 0
            }
            onContentYChanged: pageController.setScrollOffset(contentY - originY)
            // The rows in view: below the pinned play bar.
            readonly property real rowsViewHeight: height - page.playBarHeight
            function scrollBy(step) {
                if (step === -Infinity) {
                    positionViewAtBeginning()
                    return
                }
                if (step === Infinity) {
                    positionViewAtEnd()
                    return
                }
                const top = originY
                const bottom = Math.max(top, originY + contentHeight - height)
                contentY = Math.max(top, Math.min(bottom, contentY + step))
            }
            focus: true
            // Ctrl+A selects every row; Escape leaves select mode; Home, End, the page keys and
            // the arrows move the view. Keys with modifiers go on to the window's shortcuts.
            Keys.onPressed: (event) => {
                if (page.listController && event.matches(StandardKey.SelectAll)) {
                    page.listController.selectAllRows()
                    event.accepted = true
                } else if (page.listController && event.key === Qt.Key_Escape && page.listController.selectMode) {
                    page.listController.toggleSelectMode(null)
                    event.accepted = true
                } else {
                    const step = ListScrolling.keyStep(event.key, event.modifiers, rowsViewHeight, 64)
                    if (step !== 0) {
                        scrollBy(step)
                        event.accepted = true
                    }
                }
            }

            header: Column {
                width: list.width
                // the list header: cover, title and subtitle; it scrolls away
                Item {
                    objectName: "listHeader"
                    width: parent.width
                    height: page.headerHeight
                    Rectangle {
                        id: cover
                        x: 24
                        anchors.verticalCenter: parent.verticalCenter
                        width: page.coverSize; height: page.coverSize; radius: 8
                        color: AppTheme.surfaceVariant
                        // the built-in album picture while the list shows no cover
                        Image {
                            objectName: "listHeaderDefaultCover"
                            readonly property real scale: Screen.devicePixelRatio > 0 ? Screen.devicePixelRatio : 1
                            anchors.fill: parent
                            visible: !headerCover.hasCover
                            source: AppPictures.rounded(AppPictures.defaultAlbum, 8 * scale)
                            sourceSize: Qt.size(Math.ceil(page.coverSize * scale), Math.ceil(page.coverSize * scale))
                            asynchronous: true
                        }
                        CoverImage {
                            id: headerCover
                            objectName: "listHeaderCover"
                            readonly property var request: pageController.headerCover
                            visible: request.itemId !== undefined
                            anchors.fill: parent
                            size: page.coverSize
                            radius: 8
                            color: "transparent"
                            fillMode: Image.PreserveAspectCrop
                            coverType: "album"
                            itemId: request.itemId || ""
                            coverArtId: request.coverArtId || ""
                            title: request.title || ""
                            album: request.album || ""
                            artist: request.artist || ""
                            serverId: request.serverId || ""
                        }
                    }
                    Column {
                        anchors { left: cover.right; leftMargin: 16; right: parent.right; rightMargin: 24
                                  verticalCenter: parent.verticalCenter }
                        spacing: 6
                        Text {
                            objectName: "listTitle"
                            width: parent.width
                            text: pageController.pageTitle
                            textFormat: Text.PlainText
                            font.pixelSize: 20; font.bold: true
                            elide: Text.ElideRight; maximumLineCount: 1
                            color: AppTheme.onSurface
                        }
                        Text {
                            objectName: "listSubTitle"
                            width: parent.width
                            text: pageController.pageSubTitle
                            textFormat: Text.PlainText
                            font.pixelSize: 14
                            wrapMode: Text.Wrap; elide: Text.ElideRight; maximumLineCount: 2
                            visible: text.length > 0
                            color: AppTheme.onSurfaceVariant
                        }
                        AlbumRatingStars {
                            visible: pageController.showRating
                            value: pageController.ratingStars
                            halfStars: pageController.halfStars
                            busy: pageController.busy
                            onChosen: v => pageController.rateAlbum(v)
                        }
                    }
                }
                // room for the play bar, which is drawn pinned over the list
                Item { width: parent.width; height: page.playBarHeight }
                // the in-list search
                Item {
                    objectName: "searchRow"
                    visible: pageController.showSearchRow
                    width: parent.width
                    height: visible ? 38 + 8 : 0
                    TextField {
                        id: searchField
                        objectName: "searchField"
                        PageState.keeps: ["text"]
                        anchors { left: parent.left; leftMargin: 24; right: filterButton.visible ? filterButton.left : parent.right
                                  rightMargin: filterButton.visible ? 8 : 24 }
                        height: 38
                        enabled: pageController.canSearch
                        placeholderText: pageController.searchPlaceholder
                        color: AppTheme.onSurface
                        placeholderTextColor: AppTheme.onSurfaceVariant
                        background: Rectangle {
                            radius: 6
                            color: AppTheme.surfaceVariant
                            border.width: searchField.activeFocus ? 1 : 0
                            border.color: AppTheme.primary
                        }
                        rightPadding: clearSearch.visible ? clearSearch.width + 4 : 6
                        onTextEdited: pageController.setSearchText(text)
                        Connections {
                            target: pageController
                            function onSearchCleared() { searchField.clear() }
                        }
                        SongListIconButton {
                            id: clearSearch
                            objectName: "searchClearButton"
                            visible: searchField.text.length > 0
                            anchors { right: parent.right; rightMargin: 2; verticalCenter: parent.verticalCenter }
                            width: 34; height: 34
                            icon: "close"
                            iconColor: AppTheme.onSurfaceVariant
                            onClicked: {
                                searchField.clear()
                                pageController.setSearchText("")
                                searchField.forceActiveFocus()
                            }
                        }
                    }
                    SongListIconButton {
                        id: filterButton
                        objectName: "filterButton"
                        visible: pageController.canFilter
                        anchors { right: parent.right; rightMargin: 16; verticalCenter: searchField.verticalCenter }
                        width: 38; height: 38
                        icon: pageController.filterActive ? "filter_alt" : "filter_list"
                        iconColor: pageController.filterActive ? AppTheme.primary : AppTheme.onSurfaceVariant
                        onClicked: {
                            filterMenu.items = pageController.filterMenu()
                            filterMenu.popup(filterButton, 0, filterButton.height)
                        }
                    }
                }
            }

            delegate: Loader {
                id: rowLoader
                required property int index
                required property var kind
                required property var title
                required property var rowKey
                required property var look
                width: list.width
                height: item ? item.height : 64
                sourceComponent: kind === "song" ? songRow : kind === "folder" ? folderRow : pendingRow

                Component {
                    id: songRow
                    SongTile {
                        id: tile
                        objectName: "songRow_" + rowLoader.index
                        look: rowLoader.look
                        listIndex: rowLoader.index
                        rowCount: list.count
                        inPlaylist: pageController.inPlaylist
                        onTapped: {
                            if (!tile.activeFocus)
                                list.forceActiveFocus()   // the search field loses its focus
                            pageController.tapRow(rowLoader.index, tile.tapModifiers)
                        }
                        menuActions: pageController
                    }
                }
                Component {
                    id: folderRow
                    FolderTile {
                        objectName: "folderRow_" + rowLoader.index
                        folderId: rowLoader.rowKey || ""
                        folderName: rowLoader.title || ""
                        listIndex: rowLoader.index
                        enabled: !(page.listController && page.listController.selectMode)
                    }
                }
                // a row that is being read again
                Component {
                    id: pendingRow
                    Item { height: 64 }
                }
            }

            footer: LoadMoreIndicator {
                visible: page.rows && (page.rows.count === 0 || page.rows.loadingMore || page.rows.loadFailed)
                height: visible ? implicitHeight : 0
                failed: page.rows ? page.rows.loadFailed : false
                loading: (page.listController && page.listController.isLoading) || (page.rows && page.rows.loadingMore)
                TapHandler {
                    enabled: parent.failed
                    onTapped: page.rows.retry()
                }
            }
        }
        // A wheel notch moves the desktop's wheel scroll lines in rows; a touchpad scrolls by its pixels.
        MouseArea {
            objectName: "songListWheel"
            anchors.fill: list
            acceptedButtons: Qt.NoButton
            onWheel: (wheel) => {
                list.scrollBy(-ListScrolling.wheelStep(wheel.angleDelta.y, wheel.pixelDelta.y, list.rowsViewHeight, 64))
                wheel.accepted = true
            }
        }

        // the play bar: below the header, then pinned at the top of the list
        Rectangle {
            id: playBar
            objectName: "playBar"
            width: list.width
            height: page.playBarHeight
            y: Math.max(0, page.headerHeight - (list.contentY - list.originY))
            color: AppTheme.surface
            RowLayout {
                anchors { fill: parent; leftMargin: 24; rightMargin: 16 }
                visible: !(page.listController && page.listController.selectMode)
                MouseArea {
                    objectName: "playAllButton"
                    Layout.fillHeight: true
                    Layout.fillWidth: true
                    onClicked: pageController.playAll()
                    Row {
                        anchors.verticalCenter: parent.verticalCenter
                        spacing: 8
                        Text {
                            anchors.verticalCenter: parent.verticalCenter
                            font.family: AppIcons.fontFamily; font.pixelSize: 28
                            color: AppTheme.primary
                            text: AppIcons.glyph("play_circle_filled")
                        }
                        Text {
                            objectName: "playLabel"
                            anchors.verticalCenter: parent.verticalCenter
                            font.pixelSize: 16; color: AppTheme.onSurface
                            text: pageController.playLabel
                        }
                        Text {
                            objectName: "countText"
                            anchors.verticalCenter: parent.verticalCenter
                            font.pixelSize: 12; color: AppTheme.onSurfaceVariant
                            text: pageController.countText
                        }
                    }
                }
                SongListIconButton {
                    objectName: "locateButton"
                    visible: pageController.canLocate
                    icon: "my_location"
                    onClicked: {
                        const row = pageController.locate()
                        if (row >= 0)
                            list.positionViewAtIndex(row, ListView.Center)
                    }
                }
                SongListIconButton {
                    objectName: "selectButton"
                    icon: "playlist_add_check"
                    onClicked: page.listController.toggleSelectMode(selectionBar)
                }
                SongListIconButton {
                    objectName: "playModeButton"
                    icon: pageController.playModeIcon
                    onClicked: pageController.togglePlayMode()
                }
            }
            RowLayout {
                anchors { fill: parent; leftMargin: 24; rightMargin: 24 }
                visible: page.listController && page.listController.selectMode
                MouseArea {
                    objectName: "selectAllButton"
                    Layout.fillHeight: true
                    Layout.fillWidth: true
                    onClicked: page.listController.toggleSelectAll()
                    Row {
                        anchors.verticalCenter: parent.verticalCenter
                        spacing: 8
                        Text {
                            anchors.verticalCenter: parent.verticalCenter
                            font.family: AppIcons.fontFamily; font.pixelSize: 22; color: AppTheme.primary
                            text: AppIcons.glyph(page.listController && page.listController.allSelected
                                                 ? "check_box" : "check_box_outline_blank")
                        }
                        Text {
                            anchors.verticalCenter: parent.verticalCenter
                            font.pixelSize: 16; color: AppTheme.onSurface
                            text: pageController.selectAllText
                        }
                    }
                }
                // in the theme's text colour (the plain button's is dark on the dark theme)
                SearchTextButton {
                    objectName: "finishedButton"
                    label: pageController.finishedText
                    onClicked: page.listController.toggleSelectMode(null)
                }
            }
        }
    }

    function openListMenu() {
        listMenu.items = pageController.listMenu()
        // at the right edge under the command bar; the menu keeps itself inside the window
        listMenu.popup(page, page.width - 16, 72)
    }

    // Pickers wait for their menu to close before they show.
    Timer {
        id: pickerDelay
        interval: 200
        property var show: null
        onTriggered: if (show) show()
    }
    function showPicker(picker, choose) {
        const result = PopupLayer.show(pickerSheet, { title: picker.title, options: picker.options })
        result.completed.connect(function() {
            if (result.hasValue)
                choose(result.value)
        })
    }
    Component {
        id: pickerSheet
        FilterSection {
            onSelected: index => PopupLayer.hide(index)
        }
    }

    Menu {
        id: filterMenu
        objectName: "filterMenu"
        property var items: []
        Repeater {
            model: filterMenu.items
            delegate: MenuItem {
                required property var modelData
                objectName: "filterMenuItem_" + modelData.action
                text: modelData.label
                enabled: modelData.enabled
                onTriggered: {
                    const action = modelData.action
                    if (!modelData.picker) {
                        pageController.chooseFilterMenu(action)
                        return
                    }
                    pickerDelay.show = function() {
                        page.showPicker(pageController.filterPicker(action),
                                        index => pageController.choosePickerOption(action, index))
                    }
                    pickerDelay.restart()
                }
            }
        }
    }

    Menu {
        id: listMenu
        objectName: "listMenu"
        property var items: []
        Repeater {
            model: listMenu.items
            delegate: MenuItem {
                id: menuEntry
                required property var modelData
                required property int index
                objectName: modelData.separator ? "listMenuSeparator_" + index : "listMenuItem_" + modelData.key
                text: modelData.separator ? "" : modelData.label
                enabled: !modelData.separator && modelData.enabled
                height: modelData.separator ? 9 : implicitHeight
                Rectangle {
                    visible: menuEntry.modelData.separator
                    anchors { left: parent.left; right: parent.right; verticalCenter: parent.verticalCenter
                              leftMargin: 8; rightMargin: 8 }
                    height: 1
                    color: AppTheme.outlineVariant
                }
                onTriggered: {
                    const key = modelData.key
                    // every action starts once the menu has closed
                    if (key === "sort") {
                        pickerDelay.show = function() {
                            page.showPicker(pageController.sortPicker(), index => pageController.chooseSort(index))
                        }
                    } else if (key === "suggestionSize") {
                        pickerDelay.show = function() {
                            page.showPicker(pageController.dailyCountPicker(), index => pageController.chooseDailyCount(index))
                        }
                    } else {
                        pickerDelay.show = function() { pageController.runListMenuAction(key) }
                    }
                    pickerDelay.restart()
                }
            }
        }
    }
}
