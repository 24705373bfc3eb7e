import QtQuick
import QtQuick.Controls
import Velorin

// Route "genresDetail" in the TV layout: the genre's artists and its albums, each a row of
// cover tiles, above its songs with Play All and Shuffle Play. Up and Down move between the
// sections; Back leaves the page.
FocusScope {
    id: page
    objectName: "tvGenreDetailPage"
    property var genre
    // The desktop page's controller: the same artists, albums, songs and navigation.
    property GenreDetailController controller: PageState.keep("controller", controllerComponent)
    Component {
        id: controllerComponent
        GenreDetailController {}
    }
    readonly property GenreDetailController detail: controller

    Component.onCompleted: {
        if (PageState.once("start")) {
            detail.genre = page.genre
            detail.start()
        }
        Qt.callLater(page.enter)
    }
    // back from a page it opened: the control that opened it, else the first section
    StackView.onActivated: {
        if (sections.activeFocus)
            return
        if (sections.focus)
            sections.forceActiveFocus()
        else
            page.enter()
    }
    // The artists and albums come after the songs: entered on the songs before they came, the
    // page moves the focus up to them once, as it would have entered there.
    property Item enteredSection: null
    Connections {
        target: page.detail
        function onLoaded() {
            Qt.callLater(() => {
                if (page.enteredSection === songsSection && songsSection.activeFocus)
                    page.enter()
            })
        }
    }
    // the first section that has something to focus
    function enter() {
        const first = [artistsSection, albumsSection, songsSection].find((s) => s.visible && s.filled)
        if (first) {
            first.forceActiveFocus()
            page.enteredSection = first
        }
    }
    function move(from, down) {
        const order = [artistsSection, albumsSection, songsSection]
        for (let i = order.indexOf(from) + (down ? 1 : -1); i >= 0 && i < order.length; i += down ? 1 : -1) {
            if (order[i].visible && order[i].filled) {
                order[i].forceActiveFocus()
                return true
            }
        }
        return false
    }

    PageScaffold {
        anchors.fill: parent
        title: detail.title
    }

    component SectionTitle: Text {
        x: 24
        height: implicitHeight + 16
        verticalAlignment: Text.AlignVCenter
        font.pixelSize: 24
        font.bold: true
        color: "white"
    }

    FocusScope {
        id: sections
        anchors.fill: parent
        anchors.topMargin: 96
        Column {
            id: rows
            width: parent.width
            TvFocusScope {
                id: artistsSection
                objectName: "tvGenreArtists"
                readonly property bool filled: detail.artistCount > 0
                visible: filled
                width: parent.width
                height: visible ? artistsColumn.height : 0
                onKeyUp: (event) => { if (event.key === Qt.Key_Down || event.key === Qt.Key_Up) event.accepted = page.move(artistsSection, event.key === Qt.Key_Down) }
                Column {
                    id: artistsColumn
                    width: parent.width
                    SectionTitle { text: detail.artistsText }
                    TvCoverRow {
                        objectName: "tvGenreArtistRow"
                        cardName: "tvGenreArtist_"
                        width: parent.width
                        round: true
                        model: detail.artists
                        onOpen: (index) => detail.openArtist(index)
                    }
                }
            }
            TvFocusScope {
                id: albumsSection
                objectName: "tvGenreAlbums"
                readonly property bool filled: detail.albumCount > 0
                visible: filled
                width: parent.width
                height: visible ? albumsColumn.height : 0
                // the title above the row opens all the genre's albums: Up from the row reaches it
                onKeyUp: (event, child) => {
                    if (event.key === Qt.Key_Up && child !== albumsTitle) {
                        albumsTitle.forceActiveFocus()
                        event.accepted = true
                    } else if (event.key === Qt.Key_Down && child === albumsTitle) {
                        albumRow.forceActiveFocus()
                        event.accepted = true
                    } else if (event.key === Qt.Key_Down || event.key === Qt.Key_Up) {
                        event.accepted = page.move(albumsSection, event.key === Qt.Key_Down)
                    }
                }
                Column {
                    id: albumsColumn
                    width: parent.width
                    Item {
                        width: parent.width
                        height: albumsTitle.height + 16
                        FocusableLink {
                            id: albumsTitle
                            objectName: "tvGenreAlbumsTitle"
                            x: 20
                            anchors.verticalCenter: parent.verticalCenter
                            text: detail.albumsText
                            color: "white"
                            fontSize: 24
                            fontWeight: Font.Bold
                            onTapped: detail.openAllAlbums()
                        }
                    }
                    TvCoverRow {
                        id: albumRow
                        focus: true
                        objectName: "tvGenreAlbumRow"
                        cardName: "tvGenreAlbum_"
                        width: parent.width
                        model: detail.albums
                        onOpen: (index) => detail.openAlbum(index)
                    }
                }
            }
        }
        TvFocusScope {
            id: songsSection
            objectName: "tvGenreSongs"
            readonly property bool filled: true
            anchors.top: rows.bottom
            anchors.bottom: parent.bottom
            width: parent.width
            onKeyUp: (event) => { if (event.key === Qt.Key_Up) event.accepted = page.move(songsSection, false) }
            SectionTitle {
                id: songsTitle
                text: genreSongs.pageController.songsText
            }
            TvSongListPage {
                id: genreSongs
                objectName: "tvGenreSongList"
                anchors.top: songsTitle.bottom
                anchors.bottom: parent.bottom
                width: parent.width
                focus: true
                showTitle: false
                pageInfo: detail.songsPageInfo
            }
        }
    }
}
