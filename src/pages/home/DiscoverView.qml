import QtQuick
import QtQuick.Controls
import Velorin

// The suggestion sections of the home page, over the page's controller.
Flickable {
    id: view
    objectName: "discoverView"
    // the place the user scrolled to, when the home page is built again
    PageState.keeps: ["contentY"]
    required property HomePageController controller
    // Pulling down at the top edge refreshes.
    property bool pullToRefresh: false
    // The search box on top; off: a 16 high blank.
    property bool showSearch: false

    readonly property color fadedColor: Qt.rgba(AppTheme.onBackground.r, AppTheme.onBackground.g,
                                                AppTheme.onBackground.b, 0.6)

    clip: true
    contentWidth: width
    contentHeight: sections.height
    boundsBehavior: pullToRefresh ? Flickable.DragOverBounds : Flickable.StopAtBounds
    ScrollBar.vertical: ScrollBar {}
    onDragEnded: if (pullToRefresh && contentY < -60) controller.refresh()

    BusyIndicator {
        objectName: "pullIndicator"
        anchors.horizontalCenter: parent.horizontalCenter
        y: 40 - view.contentY
        visible: view.pullToRefresh && view.contentY < -20
        running: visible
    }

    Column {
        id: sections
        width: view.width
        spacing: 16

        // the search box, or its blank
        Item {
            width: parent.width
            height: view.showSearch ? 48 + 32 : 16
            Rectangle {
                objectName: "homeSearchBox"
                visible: view.showSearch
                anchors { fill: parent; margins: 16 }
                radius: height / 2
                color: AppTheme.surfaceVariant
                Row {
                    anchors { left: parent.left; leftMargin: 16; verticalCenter: parent.verticalCenter }
                    spacing: 8
                    Text {
                        font.family: AppIcons.fontFamily; font.pixelSize: 20
                        color: AppTheme.onSurfaceVariant
                        text: AppIcons.glyph("search")
                    }
                    Text {
                        font.pixelSize: 16
                        color: AppTheme.onSurfaceVariant
                        text: view.controller.searchText
                    }
                }
                MouseArea { anchors.fill: parent; onClicked: view.controller.openSearch() }
                Text {
                    objectName: "homeQrScan"
                    anchors { right: parent.right; rightMargin: 16; verticalCenter: parent.verticalCenter }
                    font.family: AppIcons.fontFamily; font.pixelSize: 22
                    color: AppTheme.onSurfaceVariant
                    text: AppIcons.glyph("qr_code")
                    MouseArea { anchors.fill: parent; anchors.margins: -8; onClicked: view.controller.openQrScanner() }
                }
            }
        }

        HomeCardRow {
            width: parent.width
            visible: view.controller.recentAdded.length > 0
            rowName: "recentAdded"
            header: view.controller.recentAddedHeader
            cards: view.controller.recentAdded
            onTapped: (index) => view.controller.tapCard(rowName, index)
            onSubtitleTapped: (index) => view.controller.tapCardArtist(rowName, index)
        }
        Item {
            width: parent.width
            height: 221
            visible: view.controller.recentAdded.length === 0
            Text {
                objectName: "homeNoData"
                anchors.centerIn: parent
                font.pixelSize: 14
                color: AppTheme.onBackground
                opacity: 0.7
                text: view.controller.emptyText
            }
        }

        // Daily Recommended: three rows of one to three columns
        Column {
            id: daily
            objectName: "homeDaily"
            width: parent.width
            visible: view.controller.daily.length > 0
            spacing: 8
            readonly property real gridWidth: width - 32
            readonly property int columns: view.controller.dailyColumns(gridWidth)
            readonly property real cellWidth: view.controller.dailyCellWidth(gridWidth)
            readonly property real cellHeight: view.controller.dailyCellHeight(gridWidth)

            Item {
                x: 16
                width: daily.gridWidth
                height: dailyTitle.height
                Text {
                    id: dailyTitle
                    anchors.left: parent.left
                    width: parent.width - more.width - 16
                    font.pixelSize: 18
                    font.bold: true
                    elide: Text.ElideRight
                    color: AppTheme.onBackground
                    text: view.controller.dailyHeader
                }
                Text {
                    id: more
                    objectName: "homeDailyMore"
                    anchors { right: parent.right; verticalCenter: dailyTitle.verticalCenter }
                    font.pixelSize: 14
                    color: view.fadedColor
                    text: view.controller.moreText
                    MouseArea { anchors.fill: parent; anchors.margins: -6; onClicked: view.controller.openDaily() }
                }
            }
            Grid {
                objectName: "homeDailyGrid"
                x: 16
                columns: daily.columns
                columnSpacing: 16
                rowSpacing: 0
                Repeater {
                    model: Math.min(view.controller.daily.length, daily.columns * 3)
                    delegate: Item {
                        id: cell
                        required property int index
                        readonly property var song: view.controller.daily[index]
                        objectName: "homeDailyCell_" + index
                        width: daily.cellWidth
                        height: daily.cellHeight
                        CoverImage {
                            id: dailyCover
                            anchors.verticalCenter: parent.verticalCenter
                            size: 50
                            width: 50; height: 50
                            radius: 5
                            coverType: "album"
                            itemId: cell.song.cover.itemId
                            coverArtId: cell.song.cover.coverArtId
                            title: cell.song.cover.title
                            album: cell.song.cover.album
                            artist: cell.song.cover.artist
                        }
                        Column {
                            anchors { left: dailyCover.right; leftMargin: 12; right: trailing.left; rightMargin: 8
                                      verticalCenter: parent.verticalCenter }
                            Text {
                                objectName: "homeDailyTitle"
                                width: parent.width
                                font.pixelSize: 16
                                wrapMode: Text.Wrap
                                maximumLineCount: 2
                                elide: Text.ElideRight
                                textFormat: Text.PlainText
                                color: AppTheme.onBackground
                                text: cell.song.title
                            }
                            Text {
                                width: parent.width
                                font.pixelSize: 12
                                maximumLineCount: 1
                                elide: Text.ElideRight
                                textFormat: Text.PlainText
                                color: view.fadedColor
                                text: cell.song.subtitle
                            }
                        }
                        Text {
                            id: trailing
                            anchors { right: parent.right; verticalCenter: parent.verticalCenter }
                            font.family: AppIcons.fontFamily
                            font.pixelSize: 20
                            color: view.fadedColor
                            text: AppIcons.glyph("play_circle_filled")
                        }
                        MouseArea { anchors.fill: parent; onClicked: view.controller.tapDaily(cell.index) }
                    }
                }
            }
        }

        Repeater {
            model: [
                { name: "recentlyPlayed", header: view.controller.recentlyPlayedHeader, cards: view.controller.recentlyPlayed },
                { name: "frequentlyPlayed", header: view.controller.frequentlyPlayedHeader, cards: view.controller.frequentlyPlayed },
                { name: "random", header: view.controller.randomHeader, cards: view.controller.random }
            ]
            delegate: HomeCardRow {
                required property var modelData
                width: sections.width
                visible: modelData.cards.length > 0
                rowName: modelData.name
                header: modelData.header
                cards: modelData.cards
                onTapped: (index) => view.controller.tapCard(rowName, index)
                onSubtitleTapped: (index) => view.controller.tapCardArtist(rowName, index)
            }
        }

        LoadMoreIndicator {
            width: parent.width
            loading: view.controller.copyingLibrary
            failed: false
        }
    }
}
