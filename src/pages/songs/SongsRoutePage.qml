import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Velorin

// Route "songs": one list of songs (all songs, favourites, a playlist, an album, a folder, …)
// with its header, the pinned play bar, the in-list search and the rows. The decisions are the
// page controller's; this file only lays them out.
Item {
    id: page
    objectName: "songsRoutePage"
    property var pageInfo: ({})
    property string pageKey

    readonly property real headerHeight: 152
    readonly property real playBarHeight: 64

    SongListPageController {
        id: pageController
        pageInfo: page.pageInfo
    }
    readonly property var listController: pageController.controller
    readonly property var rows: pageController.source

    PageScaffold {
        anchors.fill: parent
        title: pageController.title
        commandBarItems: [{ icon: "more_vert", label: pageController.moreText }]

        ListView {
            id: list
            objectName: "songList"
            anchors.fill: parent
            clip: true
            model: page.rows
            cacheBuffer: 600
            boundsBehavior: Flickable.StopAtBounds
            ScrollBar.vertical: ScrollBar {}
            onContentYChanged: pageController.setScrollOffset(contentY - originY)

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
                        width: 120; height: 120; radius: 8
                        color: AppTheme.surfaceVariant
                        Text {
                            anchors.centerIn: parent
                            font.family: AppIcons.fontFamily
                            font.pixelSize: 56
                            color: AppTheme.onSurfaceVariant
                            text: AppIcons.glyph("album")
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
                            color: AppTheme.onSurfaceVariant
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
                        anchors { left: parent.left; leftMargin: 24; right: parent.right; rightMargin: 24 }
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
                        onTextEdited: pageController.setSearchText(text)
                    }
                }
            }

            delegate: SongListRowItem {
                width: list.width
                rowIndex: index
                numberText: pageController.rowNumberText(index)
                onTapped: {
                    list.forceActiveFocus()   // the search field loses its focus
                    pageController.tapRow(index)
                }
            }

            footer: LoadMoreIndicator {
                visible: page.rows && (page.rows.count === 0 || page.rows.loadingMore)
                height: visible ? implicitHeight : 0
                loading: (page.listController && page.listController.isLoading) || (page.rows && page.rows.loadingMore)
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
                    onClicked: page.listController.toggleSelectMode(null)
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
                Button {
                    objectName: "finishedButton"
                    flat: true
                    text: pageController.finishedText
                    onClicked: page.listController.toggleSelectMode(null)
                }
            }
        }
    }
}
