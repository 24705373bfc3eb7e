import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Velorin

// Route "artistInfo" in the TV layout: the artist at the left (cover, name, rating, counts,
// biography), at the right a row of tab buttons over the shown tab: the albums as cover tiles,
// the songs with Play All and Shuffle Play, the similar artists. Down from the tab buttons enters
// the tab, Up past its top comes back, Left from the first one reaches the rating stars; Back
// leaves the page. No actions.
FocusScope {
    id: page
    objectName: "tvArtistInfoPage"
    property var artist
    property var palette
    // The desktop page's controller: the same artist, albums, songs and navigation.
    property ArtistDetailController controller: PageState.keep("controller", controllerComponent)
    Component {
        id: controllerComponent
        ArtistDetailController {}
    }
    readonly property ArtistDetailController detail: controller
    property int tabIndex: 0
    // Where the remote's keys were: the tab buttons, the shown tab (its tile or row, which the
    // tab keeps itself) or the rating; the page built again gives them back there.
    property string keysIn: "tabs"
    PageState.keeps: ["tabIndex", "keysIn"]
    // The page built again gives the keys back once its kept values are set back, not before:
    // a call waiting from the page it came back from may run first, and the keys it would give
    // meanwhile are not the user's.
    property bool keysSetBack: false
    PageState.onRestored: {
        page.keysSetBack = true
        page.giveBackKeys(true)
    }

    Component.onCompleted: {
        if (PageState.once("start")) {
            if (page.artist !== undefined)
                detail.artist = page.artist
            if (page.palette !== undefined)
                detail.palette = page.palette
            detail.start()
        }
    }
    // `built`: the page was just built, whatever has the keys meanwhile
    function giveBackKeys(built) {
        if (!page.keysSetBack)
            return
        if (!built && (tabRow.activeFocus || content.activeFocus || rating.activeFocus))
            return
        if (page.keysIn === "content")
            content.forceActiveFocus()
        else if (page.keysIn === "rating" && rating.visible)
            rating.forceActiveFocus()
        else
            tabRow.forceActiveFocus()
    }
    // back from a page it opened: the control that opened it, else the tab buttons
    StackView.onActivated: Qt.callLater(page.giveBackKeys)

    PageScaffold {
        anchors.fill: parent
        title: detail.title
    }

    RowLayout {
        anchors.fill: parent
        anchors.topMargin: 96
        anchors.leftMargin: 48
        anchors.rightMargin: 48
        spacing: 32

        Column {
            id: about
            objectName: "tvArtistAbout"
            Layout.preferredWidth: parent.width / 4
            Layout.fillHeight: true
            spacing: 12
            CoverImage {
                objectName: "artistCover"
                anchors.horizontalCenter: parent.horizontalCenter
                readonly property real side: Math.min(220, about.width)
                size: side
                radius: side / 2
                fillMode: Image.PreserveAspectCrop
                coverType: "artist"
                itemId: detail.cover.itemId || ""
                coverArtId: detail.cover.coverArtId || ""
                artist: detail.cover.artist || ""
                title: detail.cover.title || ""
                serverId: detail.cover.serverId || ""
            }
            Text {
                objectName: "artistName"
                width: parent.width
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.Wrap
                // a long name keeps to the column, the rating and counts below it in sight
                maximumLineCount: 3
                elide: Text.ElideRight
                textFormat: Text.PlainText
                font.pixelSize: 28
                font.bold: true
                color: "white"
                text: detail.name
            }
            TvRatingStars {
                id: rating
                objectName: "tvArtistRating"
                onActiveFocusChanged: if (activeFocus) page.keysIn = "rating"
                anchors.horizontalCenter: parent.horizontalCenter
                visible: detail.showRating
                value: detail.ratingStars
                halfStars: detail.halfStars
                busy: detail.busy
                onChosen: v => detail.rate(v)
                onLeaveRight: tabRow.forceActiveFocus()
            }
            Text {
                objectName: "artistCounts"
                width: parent.width
                horizontalAlignment: Text.AlignHCenter
                font.pixelSize: 18
                color: Qt.rgba(1, 1, 1, 0.7)
                text: detail.countsText
            }
            TextEdit {
                objectName: "artistBiography"
                visible: text.length > 0
                width: parent.width
                height: Math.min(implicitHeight, page.height - y - 120)
                clip: true
                readOnly: true
                selectByMouse: true
                activeFocusOnPress: false
                wrapMode: TextEdit.Wrap
                textFormat: TextEdit.PlainText
                font.pixelSize: 16
                TextLineHeight.factor: 1.6
                color: Qt.rgba(1, 1, 1, 0.7)
                text: detail.biography
            }
        }

        ColumnLayout {
            Layout.fillWidth: true
            Layout.fillHeight: true
            spacing: 16

            TvFocusScope {
                id: tabRow
                objectName: "tvArtistTabs"
                onActiveFocusChanged: if (activeFocus) page.keysIn = "tabs"
                Layout.fillWidth: true
                Layout.preferredHeight: tabButtons.implicitHeight
                Row {
                    id: tabButtons
                    spacing: 12
                    Repeater {
                        id: tabButtonItems
                        model: detail.tabLabels
                        PageAction {
                            required property int index
                            required property string modelData
                            readonly property int tvIndex: index
                            objectName: "tvArtistTab_" + index
                            focus: index === page.tabIndex
                            label: modelData
                            selected: index === page.tabIndex
                            onFocusedChanged: if (focused) page.tabIndex = index
                            onTapped: content.forceActiveFocus()
                        }
                    }
                }
                onKeyUp: (event, child) => {
                    if (event.key === Qt.Key_Down) {
                        event.accepted = true
                        content.forceActiveFocus()
                    } else if ((event.key === Qt.Key_Left || event.key === Qt.Key_Right) && child) {
                        // along the row; Left past its start to the rating, where there is one
                        event.accepted = true
                        const next = tabButtonItems.itemAt(child.tvIndex + (event.key === Qt.Key_Right ? 1 : -1))
                        if (next)
                            next.forceActiveFocus()
                        else if (event.key === Qt.Key_Left && rating.visible)
                            rating.forceActiveFocus()
                    }
                }
            }

            TvFocusScope {
                id: content
                objectName: "tvArtistTabContent"
                Layout.fillWidth: true
                Layout.fillHeight: true
                onKeyUp: (event, child) => {
                    if (event.key === Qt.Key_Up) {
                        event.accepted = true
                        tabRow.forceActiveFocus()
                    }
                }
                onActiveFocusChanged: {
                    if (activeFocus)
                        page.keysIn = "content"
                    // entered from the tab buttons: the shown tab's own first place
                    if (activeFocus && Window.activeFocusItem === content)
                        tabs.children[page.tabIndex].forceActiveFocus()
                }
                StackLayout {
                    id: tabs
                    anchors.fill: parent
                    currentIndex: page.tabIndex
                    FocusScope {
                        objectName: "tvArtistAlbumsTab"
                        focus: page.tabIndex === 0
                        Text {
                            anchors.centerIn: parent
                            visible: albumsGrid.count === 0
                            font.pixelSize: 20
                            color: Qt.rgba(1, 1, 1, 0.7)
                            text: detail.albumsLoading ? "" : detail.noDataText
                        }
                        TvCoverGrid {
                            id: albumsGrid
                            objectName: "tvArtistAlbumsGrid"
                            cardName: "tvArtistAlbum_"
                            anchors.fill: parent
                            topMargin: 8
                            model: detail.albums
                            onOpen: (index) => detail.openAlbum(index)
                        }
                    }
                    TvSongListPage {
                        objectName: "tvArtistSongsTab"
                        focus: page.tabIndex === 1
                        showTitle: false
                        pageInfo: detail.songsPageInfo
                    }
                    FocusScope {
                        objectName: "tvArtistSimilarTab"
                        focus: page.tabIndex === 2
                        TvCoverGrid {
                            objectName: "tvArtistSimilarGrid"
                            cardName: "tvSimilarArtist_"
                            anchors.fill: parent
                            topMargin: 8
                            round: true
                            model: detail.similar
                            onOpen: (index) => detail.openSimilar(index)
                        }
                    }
                }
            }
        }
    }
}
