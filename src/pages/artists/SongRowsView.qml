import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Velorin

// A song list of an artist or a genre: what comes above it (`above`), the songs' header, then
// the paged rows. The header is the play header (the count, multi-select and the play-mode
// switch), or with `titled` the title "Songs" with a "Multi Select" / "Finished" text button.
// Select mode shows the list's selection bar in the player bar's place. The list's decisions
// are its page controller's.
ListView {
    id: list
    property SongListPageController pageController
    property Component above: null
    property bool showPlayMode: true
    property bool titled: false
    readonly property var listController: pageController ? pageController.controller : null
    readonly property var rows: pageController ? pageController.source : null

    function toggleSelectMode() {
        if (listController)
            listController.toggleSelectMode(listController.selectMode ? null : selectionBar)
    }
    onListControllerChanged: if (listController) listController.setSelectionBar(selectionBar)
    Component.onCompleted: if (listController) listController.setSelectionBar(selectionBar)
    Component {
        id: selectionBar
        SelectionActionBar {
            buttons: list.pageController ? list.pageController.selectionButtons : []
            onAction: key => list.pageController.runSelectionAction(key)
            onClose: if (list.listController && list.listController.selectMode) list.listController.toggleSelectMode(null)
        }
    }

    clip: true
    model: rows
    cacheBuffer: 128
    boundsBehavior: Flickable.StopAtBounds
    ScrollBar.vertical: ScrollBar {}

    header: Column {
        width: list.width
        Loader {
            width: parent.width
            active: list.above !== null
            sourceComponent: list.above
        }
        // the titled form: "Songs" and the multi-select text button, "Select All" below in select mode
        Item {
            objectName: "songsTitleRow"
            visible: list.titled && list.rows && list.rows.count > 0
            width: parent.width
            height: visible ? 44 : 0
            Text {
                objectName: "songsTitle"
                anchors { left: parent.left; leftMargin: 24; verticalCenter: parent.verticalCenter }
                font.pixelSize: 16; font.bold: true
                color: AppTheme.onSurface
                text: list.pageController ? list.pageController.songsText : ""
            }
            SearchTextButton {
                objectName: "multiSelectButton"
                // a remote has no multi-select
                visible: !AppFlags.tvMode
                anchors { right: parent.right; rightMargin: 16; verticalCenter: parent.verticalCenter }
                label: list.pageController
                       ? (list.listController && list.listController.selectMode ? list.pageController.finishedText
                                                                                : list.pageController.multiSelectText)
                       : ""
                onClicked: list.toggleSelectMode()
            }
        }
        Item {
            objectName: "songsSelectAllRow"
            visible: list.titled && list.listController && list.listController.selectMode
            width: parent.width
            height: visible ? 40 : 0
            SearchTextButton {
                objectName: "selectAllButton"
                anchors { left: parent.left; leftMargin: 16; verticalCenter: parent.verticalCenter }
                glyph: list.listController && list.listController.allSelected ? "check_box" : "check_box_outline_blank"
                label: list.pageController ? list.pageController.selectAllText : ""
                onClicked: list.listController.toggleSelectAll()
            }
        }
        Item {
            objectName: "songsHeader"
            visible: !list.titled && list.rows && list.rows.count > 0
            width: parent.width
            height: visible ? 60 : 0
            RowLayout {
                anchors { fill: parent; leftMargin: 16; rightMargin: 16 }
                visible: !(list.listController && list.listController.selectMode)
                MouseArea {
                    objectName: "playAllButton"
                    Layout.fillHeight: true
                    Layout.fillWidth: true
                    onClicked: list.pageController.playAll()
                    Row {
                        anchors.verticalCenter: parent.verticalCenter
                        spacing: 8
                        Rectangle {
                            anchors.verticalCenter: parent.verticalCenter
                            width: 22; height: 22; radius: 11
                            color: AppTheme.primary
                            Text {
                                anchors.centerIn: parent
                                font.family: AppIcons.fontFamily; font.pixelSize: 16
                                color: AppTheme.onPrimary
                                text: AppIcons.glyph("play_arrow")
                            }
                        }
                        Text {
                            objectName: "playLabel"
                            anchors.verticalCenter: parent.verticalCenter
                            font.pixelSize: 18; font.bold: true; color: AppTheme.onSurface
                            text: list.pageController ? list.pageController.playLabel : ""
                        }
                        Text {
                            objectName: "countText"
                            anchors.verticalCenter: parent.verticalCenter
                            font.pixelSize: 12; color: "grey"
                            text: list.pageController ? list.pageController.countText : ""
                        }
                    }
                }
                SongListIconButton {
                    objectName: "selectButton"
                    icon: "playlist_add_check"
                    onClicked: list.toggleSelectMode()
                }
                SongListIconButton {
                    objectName: "playModeButton"
                    visible: list.showPlayMode
                    icon: list.pageController ? list.pageController.playModeIcon : "repeat"
                    onClicked: list.pageController.togglePlayMode()
                }
            }
            RowLayout {
                anchors { fill: parent; leftMargin: 16; rightMargin: 16 }
                visible: list.listController && list.listController.selectMode
                MouseArea {
                    objectName: "selectAllButton"
                    Layout.fillHeight: true
                    Layout.fillWidth: true
                    onClicked: list.listController.toggleSelectAll()
                    Row {
                        anchors.verticalCenter: parent.verticalCenter
                        spacing: 8
                        Text {
                            anchors.verticalCenter: parent.verticalCenter
                            font.family: AppIcons.fontFamily; font.pixelSize: 22; color: AppTheme.primary
                            text: AppIcons.glyph(list.listController && list.listController.allSelected
                                                 ? "check_box" : "check_box_outline_blank")
                        }
                        Text {
                            anchors.verticalCenter: parent.verticalCenter
                            font.pixelSize: 16; color: AppTheme.dark ? "white" : "black"
                            text: list.pageController ? list.pageController.selectAllText : ""
                        }
                    }
                }
                // in the theme's text colour (the plain button's is dark on the dark theme)
                SearchTextButton {
                    objectName: "finishedButton"
                    label: list.pageController ? list.pageController.finishedText : ""
                    onClicked: list.toggleSelectMode()
                }
            }
        }
    }

    delegate: Loader {
        id: rowLoader
        required property int index
        required property var kind
        required property var look
        width: list.width
        height: item ? item.height : 64
        sourceComponent: kind === "song" ? songRow : pendingRow
        Component {
            id: songRow
            SongTile {
                objectName: "songRow_" + rowLoader.index
                look: rowLoader.look
                listIndex: rowLoader.index
                rowCount: list.count
                onTapped: {
                    list.forceActiveFocus()
                    list.pageController.tapRow(rowLoader.index)
                }
            }
        }
        Component {
            id: pendingRow
            Item { height: 64 }
        }
    }

    footer: LoadMoreIndicator {
        loading: (list.listController && list.listController.isLoading) || (list.rows && list.rows.loadingMore)
    }
}
