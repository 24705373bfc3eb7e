import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Velorin

// A song list of an artist or a genre: what comes above it (`above`), the play header with the
// count, multi-select and the play-mode switch, then the paged rows. The list's decisions are
// its page controller's.
ListView {
    id: list
    property SongListPageController pageController
    property Component above: null
    property bool showPlayMode: true
    readonly property var listController: pageController ? pageController.controller : null
    readonly property var rows: pageController ? pageController.source : null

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
        Item {
            objectName: "songsHeader"
            visible: list.rows && list.rows.count > 0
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
                    onClicked: list.listController.toggleSelectMode(null)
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
                Button {
                    objectName: "finishedButton"
                    flat: true
                    text: list.pageController ? list.pageController.finishedText : ""
                    onClicked: list.listController.toggleSelectMode(null)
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
        // a row read again gets its kind before its look: its tile waits for both
        sourceComponent: kind === "song" && look ? songRow : pendingRow
        Component {
            id: songRow
            SongTile {
                objectName: "songRow_" + rowLoader.index
                look: rowLoader.look
                listIndex: rowLoader.index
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
