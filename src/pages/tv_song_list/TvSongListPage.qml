import QtQuick
import QtQuick.Window
import Velorin

// The TV form of a song list: the rows of the desktop page's controller, moved through with the
// remote. A full page (a route of its own) has a title and a button row; an embedded one has a
// side panel with the list's cover and the two play buttons. Its three areas each give the
// focus back to the element that had it.
FocusScope {
    id: page
    objectName: "tvSongListPage"
    property var pageInfo: ({})
    property string pageKey
    property bool fullPage: true
    // A full page inside another page's frame (an artist's songs) leaves the title to that frame.
    property bool showTitle: fullPage
    property TvSongListController controller: PageState.keep("controller", controllerComponent)
    Component {
        id: controllerComponent
        TvSongListController {
            pageInfo: page.pageInfo
            fullPage: page.fullPage
        }
    }
    readonly property var pageController: controller.list
    readonly property var rows: pageController.source
    readonly property var listController: pageController.controller

    Binding { target: page.controller; property: "pageVisible"; value: page.visible && page.width > 0 }

    function focusArea(area) {
        const target = [sidePanel, buttonRow, listArea][area]
        if (target && target.visible)
            target.forceActiveFocus()
    }
    // Keys act on their key-up, as a remote's do: an arrow whose key-down moved nothing inside
    // an area moves between the areas; the rest go on to the page that holds this one.
    TvFocusTracking {
        id: tracking
        objectName: "tvSongListFocus"
        // the column the remote was in, when the page is built again
        PageState.keeps: ["rememberedIndex"]
        pageScope: page
        sectionScopes: [sidePanel, buttonRow, listArea]
        edgeMove: function(key) {
            const scope = tracking.focusedScope()
            const area = scope === sidePanel ? TvSongListController.SidePanel
                       : scope === buttonRow ? TvSongListController.ButtonRow : TvSongListController.List
            const next = page.controller.areaAfterKey(area, key)
            if (next === TvSongListController.Stay)
                return true
            if (next < 0 || (next === TvSongListController.List && list.count === 0))
                return false
            page.focusArea(next)
            return true
        }
    }
    // the list first; a list without rows starts on its buttons
    onActiveFocusChanged: {
        if (activeFocus && !sidePanel.activeFocus && !buttonRow.activeFocus && !listArea.activeFocus)
            focusArea(list.count > 0 ? TvSongListController.List
                                     : (page.fullPage ? TvSongListController.ButtonRow : TvSongListController.SidePanel))
    }
    // (a Keys handler takes every event it is given unless told otherwise)
    Keys.onReleased: (event) => {
        event.accepted = false
        if (!event.isAutoRepeat && page.fullPage && TvKeys.isBack(event.key) && Shell.router.canPop) {
            event.accepted = true
            Shell.router.pop()
        }
    }

    PageScaffold {
        id: scaffold
        anchors.fill: parent
        visible: page.showTitle
        title: page.showTitle ? page.pageController.pageTitle : ""
    }

    Row {
        anchors.fill: parent
        anchors.topMargin: page.showTitle ? 96 : 24
        anchors.leftMargin: 48
        anchors.rightMargin: 48
        spacing: 32

        // the side panel of an embedded list: its cover and the play buttons
        FocusScope {
            id: sidePanel
            objectName: "tvSongListSidePanel"
            visible: page.controller.showSidePanel
            // sized from the screen the page is shown on, not from the part of it the page has
            readonly property real screenWidth: page.Window.width > 0 ? page.Window.width : page.width
            readonly property real screenHeight: page.Window.height > 0 ? page.Window.height : page.height
            readonly property real side: page.controller.sideCoverSide(screenWidth, screenHeight, screenWidth > screenHeight)
            width: visible ? side : 0
            height: parent.height
            Column {
                spacing: 16
                width: parent.width
                Rectangle {
                    width: sidePanel.side
                    height: width
                    radius: 8
                    color: "#2b2b2b"
                    CoverImage {
                        readonly property var request: page.pageController.headerCover
                        anchors.fill: parent
                        size: parent.width
                        radius: 8
                        color: "transparent"
                        coverType: "album"
                        itemId: request.itemId || ""
                        coverArtId: request.coverArtId || ""
                        title: request.title || ""
                        album: request.album || ""
                        artist: request.artist || ""
                        serverId: request.serverId || ""
                    }
                }
                PageAction {
                    id: sidePlayAll
                    readonly property int tvIndex: 0
                    objectName: "tvSidePlayAll"
                    iconName: "play_arrow"
                    label: page.controller.playAllText
                    focus: page.controller.startsOnPlayAll
                    KeyNavigation.down: sideShuffle
                    onTapped: page.controller.playAll()
                }
                PageAction {
                    id: sideShuffle
                    readonly property int tvIndex: 1
                    objectName: "tvSideShuffle"
                    iconName: "shuffle"
                    label: page.controller.shufflePlayText
                    focus: !page.controller.startsOnPlayAll
                    KeyNavigation.up: sidePlayAll
                    onTapped: page.controller.shufflePlay()
                }
            }
        }

        Column {
            width: parent.width - (sidePanel.visible ? sidePanel.width + parent.spacing : 0)
            height: parent.height
            // the button row of a full page
            FocusScope {
                id: buttonRow
                objectName: "tvSongListButtons"
                visible: page.controller.showButtonRow
                width: parent.width
                height: visible ? buttons.implicitHeight + 16 : 0
                Row {
                    id: buttons
                    spacing: 12
                    PageAction {
                        id: playAll
                    readonly property int tvIndex: 0
                        objectName: "tvPlayAllButton"
                        iconName: "play_arrow"
                        label: page.controller.playAllText
                        focus: true
                        KeyNavigation.right: shuffle
                        onTapped: page.controller.playAll()
                    }
                    PageAction {
                        id: shuffle
                    readonly property int tvIndex: 1
                        objectName: "tvShuffleButton"
                        iconName: "shuffle"
                        label: page.controller.shufflePlayText
                        KeyNavigation.left: playAll
                        onTapped: page.controller.shufflePlay()
                    }
                }
            }

            FocusScope {
                id: listArea
                objectName: "tvSongListArea"
                width: parent.width
                height: parent.height - buttonRow.height
                ListView {
                    id: list
                    objectName: "tvSongList"
                    PageState.keeps: ["currentIndex", "contentY"]
                    anchors.fill: parent
                    anchors.topMargin: 16
                    focus: true
                    clip: true
                    model: page.rows
                    cacheBuffer: 128
                    highlightMoveDuration: 0
                    delegate: Loader {
                        id: rowLoader
                        required property int index
                        required property var kind
                        required property var title
                        required property var rowKey
                        required property var look
                        readonly property int tvIndex: index
                        width: list.width
                        height: item ? item.height : 64
                        focus: true
                        // the arrows move from the row that holds the focus, however it got there
                        onActiveFocusChanged: if (activeFocus) list.currentIndex = index
                        sourceComponent: kind === "song" ? songRow : kind === "folder" ? folderRow : pendingRow
                        Component {
                            id: songRow
                            SongTile {
                                objectName: "tvSongRow_" + rowLoader.index
                                tvLook: true
                                look: rowLoader.look
                                listIndex: rowLoader.index
                                rowCount: list.count
                                focus: true
                                inPlaylist: page.pageInfo.type === "song_list" && page.pageInfo.isSmartPlaylist !== "true"
                                onTapped: page.controller.selectRow(rowLoader.index)
                                // the remote's menu key opens the song menu; its choice acts on this row's song
                                menuActions: page.pageController
                            }
                        }
                        Component {
                            id: folderRow
                            FolderTile {
                                objectName: "tvFolderRow_" + rowLoader.index
                                tvLook: true
                                folderId: rowLoader.rowKey || ""
                                folderName: rowLoader.title || ""
                                listIndex: rowLoader.index
                                focus: true
                                enabled: !(page.listController && page.listController.selectMode)
                            }
                        }
                        Component {
                            id: pendingRow
                            Item { height: 64 }
                        }
                    }
                    footer: LoadMoreIndicator {
                        width: list.width
                        visible: page.rows && (page.rows.count === 0 || page.rows.loadingMore || page.rows.loadFailed)
                        height: visible ? implicitHeight : 0
                        failed: page.rows ? page.rows.loadFailed : false
                        loading: (page.listController && page.listController.isLoading) || (page.rows && page.rows.loadingMore)
                    }
                }
            }
        }
    }
}
