import QtQuick
import QtQuick.Controls
import Velorin

// Route "genresDetail": one genre's artists and albums, each in a row of tiles, above its songs.
Item {
    id: page
    objectName: "genreDetailPage"
    property var genre
    property GenreDetailController controller: PageState.keep("controller", controllerComponent)
    Component {
        id: controllerComponent
        GenreDetailController {}
    }
    readonly property GenreDetailController detail: controller

    Component.onCompleted: {
        if (!PageState.once("start"))
            return
        detail.genre = page.genre
        detail.start()
    }

    readonly property SongListPageController songsController: PageState.keep("songs", songsComponent)
    Component {
        id: songsComponent
        SongListPageController { pageInfo: page.detail.songsPageInfo }
    }
    function leaveSelectMode() {
        if (songsController.controller && songsController.controller.selectMode)
            songsController.controller.toggleSelectMode(null)
    }

    PageScaffold {
        anchors.fill: parent
        title: detail.title

        SongRowsView {
            id: songs
            objectName: "genreSongList"
            anchors.fill: parent
            pageController: songsController
            titled: true
            above: Column {
                width: songs.width
                // artists
                Column {
                    width: parent.width
                    visible: page.detail.artistCount > 0
                    Item { width: 1; height: 8 }
                    Text {
                        x: 16
                        height: implicitHeight + 16
                        verticalAlignment: Text.AlignVCenter
                        font.pixelSize: 16; font.bold: true
                        color: AppTheme.onSurface
                        text: page.detail.artistsText
                    }
                    ListView {
                        objectName: "genreArtists"
                        width: parent.width
                        height: 120
                        orientation: ListView.Horizontal
                        clip: true
                        leftMargin: 16
                        spacing: 16
                        model: page.detail.artists
                        ScrollBar.horizontal: ScrollBar {}
                        delegate: Item {
                            id: artistCell
                            required property int index
                            required property string name
                            required property var cover
                            width: 70
                            height: 120
                            CoverCard {
                                objectName: "genreArtist_" + artistCell.index
                                size: 70
                                radius: 35
                                centred: true
                                lazy: true
                                cover: artistCell.cover
                                title: artistCell.name
                                placeholder: Component {
                                    Rectangle {
                                        anchors.fill: parent
                                        radius: 35
                                        color: AppTheme.dark ? "#424242" : "#E0E0E0"
                                        Text {
                                            anchors.centerIn: parent
                                            font.family: AppIcons.fontFamily
                                            font.pixelSize: 46
                                            color: Qt.rgba(AppTheme.onSurface.r, AppTheme.onSurface.g, AppTheme.onSurface.b, 0.65)
                                            text: AppIcons.glyph("person")
                                        }
                                    }
                                }
                                onCoverLoaded: (file) => page.detail.artistCoverLoaded(artistCell.index, file)
                                onTapped: {
                                    page.leaveSelectMode()
                                    page.detail.openArtist(artistCell.index)
                                }
                            }
                        }
                    }
                }
                // albums
                Column {
                    width: parent.width
                    visible: page.detail.albumCount > 0
                    MouseArea {
                        objectName: "genreAlbumsTitle"
                        x: 16
                        width: albumsTitle.width + 24
                        height: albumsTitle.implicitHeight + 16
                        cursorShape: Qt.PointingHandCursor
                        onClicked: page.detail.openAllAlbums()
                        Row {
                            anchors.verticalCenter: parent.verticalCenter
                            spacing: 4
                            Text {
                                id: albumsTitle
                                font.pixelSize: 16; font.bold: true
                                color: AppTheme.onSurface
                                text: page.detail.albumsText
                            }
                            Text {
                                anchors.verticalCenter: parent.verticalCenter
                                font.family: AppIcons.fontFamily
                                font.pixelSize: 16
                                color: Qt.rgba(AppTheme.onSurface.r, AppTheme.onSurface.g, AppTheme.onSurface.b, 0.7)
                                text: AppIcons.glyph("chevron_right")
                            }
                        }
                    }
                    ListView {
                        objectName: "genreAlbums"
                        width: parent.width
                        height: 140 + 8
                        orientation: ListView.Horizontal
                        clip: true
                        leftMargin: 16
                        spacing: 16
                        model: page.detail.albums
                        ScrollBar.horizontal: ScrollBar {}
                        delegate: Item {
                            id: albumCell
                            required property int index
                            required property string title
                            required property string subtitle
                            required property var cover
                            width: 90
                            height: 148
                            CoverCard {
                                objectName: "genreAlbum_" + albumCell.index
                                size: 90
                                radius: 5
                                lazy: true
                                cover: albumCell.cover
                                title: albumCell.title
                                subtitle: albumCell.subtitle
                                subtitleLinked: true
                                onSubtitleTapped: {
                                    page.leaveSelectMode()
                                    page.detail.openAlbumArtist(albumCell.index)
                                }
                                onTapped: {
                                    page.leaveSelectMode()
                                    page.detail.openAlbum(albumCell.index)
                                }
                            }
                        }
                    }
                }
            }
        }
    }
}
