import QtQuick
import Velorin

// One song in TV mode: a large square cover over its title, artist and album, each a focus
// entry of its own. On a row (`playable`) the cover plays the song and the arrows at the card's
// edges go to the row; the now-playing page's card has no cover entry and keeps Left and Right.
//   item: the QueueItem shown; selected: the row's current card; replaceRoute: its links replace
//   the current route; leave(key): focus leaves the card; play(): the cover was pressed;
//   widthMeasured(width): the card's width, measured anew.
FocusScope {
    id: card
    objectName: "tvSongCard"
    property var item
    property bool selected: false
    property bool replaceRoute: false
    property bool playable: false
    // the card's width once measured (the cover's available height); 0 until then
    property real cardWidth: 0
    readonly property alias cardModel: songModel
    // the entry that held the focus last (TvSongCardModel.Entry), recorded 200 ms after a change
    property int focusedRow: -1
    readonly property bool coverFocused: coverEntry.activeFocus
    signal leave(int key)
    signal play()
    signal widthMeasured(real width)

    implicitWidth: cardWidth > 0 ? cardWidth : 300
    implicitHeight: 400

    TvSongCardModel {
        id: songModel
        item: card.item
        replaceRoute: card.replaceRoute
        hasPlay: card.playable
    }

    onActiveFocusChanged: {
        if (activeFocus && !coverEntry.activeFocus && !titleLink.activeFocus && !artistLink.activeFocus
                && !albumLink.activeFocus)
            (songModel.entryOnFocus() === TvSongCardModel.Cover ? coverEntry : albumLink).forceActiveFocus()
    }

    function entryFocusChanged() { locate.restart() }
    Timer {
        id: locate
        interval: 200
        onTriggered: {
            const entries = [coverEntry, titleLink, artistLink, albumLink]
            for (let i = 0; i < entries.length; ++i) {
                if (entries[i].activeFocus) {
                    card.focusedRow = i
                    return
                }
            }
        }
    }

    Keys.onReleased: (event) => {
        if (event.isAutoRepeat)
            return
        switch (songModel.keyReleased(card.focusedRow, event.key)) {
        case TvSongCardModel.Leave:
            event.accepted = true
            card.leave(event.key)
            break
        case TvSongCardModel.Stay:
            event.accepted = true
            break
        default:
            event.accepted = false
        }
    }

    Column {
        id: column
        anchors.horizontalCenter: parent.horizontalCenter
        width: card.cardWidth > 0 ? Math.min(card.cardWidth, card.width) : card.width
        height: card.height
        spacing: 4

        Item {
            id: coverArea
            width: parent.width
            height: Math.max(0, column.height - texts.height - column.spacing)
            // The cover's square follows the area's height; a change of 10 px or less keeps it.
            onHeightChanged: measure.restart()
            Timer {
                id: measure
                interval: 0
                onTriggered: {
                    if (songModel.needsRemeasure(card.cardWidth, coverArea.height)) {
                        card.cardWidth = coverArea.height
                        card.widthMeasured(coverArea.height)
                    }
                }
            }

            FocusScope {
                id: coverEntry
                objectName: "tvSongCardCover"
                readonly property bool grown: card.selected && activeFocus
                readonly property real side: Math.min(parent.width, parent.height)
                property real pad: grown ? 4 : 12
                visible: card.cardWidth > 0
                anchors.centerIn: parent
                width: side
                height: side
                activeFocusOnTab: card.playable
                KeyNavigation.down: titleLink
                onActiveFocusChanged: card.entryFocusChanged()
                Keys.onPressed: (event) => {
                    if (TvKeys.isSelect(event.key) && !event.isAutoRepeat && card.playable) {
                        event.accepted = true
                        card.play()
                    }
                }
                Behavior on pad { NumberAnimation { duration: 200 } }

                Rectangle {
                    id: coverBox
                    x: coverEntry.pad
                    y: coverEntry.pad
                    width: coverEntry.side - 2 * coverEntry.pad
                    height: width
                    radius: 12
                    color: "#2b2b2b"
                    // the elevation's shadow
                    Rectangle {
                        z: -1
                        x: 2; y: 6
                        width: parent.width - 4
                        height: parent.height
                        radius: parent.radius
                        color: Qt.rgba(0, 0, 0, 0.35)
                    }
                    Image {
                        objectName: "tvSongCardAppIcon"
                        anchors.fill: parent
                        visible: !picture.hasCover
                        source: AppPictures.appIcon
                        sourceSize.width: Math.max(64, coverEntry.side)
                        sourceSize.height: Math.max(64, coverEntry.side)
                        fillMode: Image.PreserveAspectFit
                    }
                    CoverImage {
                        id: picture
                        objectName: "tvSongCardImage"
                        readonly property var request: songModel.cover
                        anchors.fill: parent
                        visible: songModel.hasItem
                        size: Math.max(64, coverEntry.side)
                        radius: 12
                        color: "transparent"
                        fillMode: Image.PreserveAspectFit
                        source: request.file || ""
                        coverType: "song"
                        itemId: request.file ? "" : (request.itemId || "")
                        coverArtId: request.coverArtId || ""
                        title: request.title || ""
                        album: request.album || ""
                        artist: request.artist || ""
                        serverId: request.serverId || ""
                    }
                    // the play or pause badge of the selected card's focused cover
                    Rectangle {
                        objectName: "tvSongCardBadge"
                        anchors.fill: parent
                        radius: parent.radius
                        visible: coverEntry.grown
                        color: Qt.rgba(0, 0, 0, 0.4)
                        Rectangle {
                            anchors.centerIn: parent
                            width: Math.min(96, parent.width * 0.5)
                            height: width
                            radius: width / 2
                            color: Qt.rgba(0, 0, 0, 0.4)
                            Text {
                                objectName: "tvSongCardBadgeIcon"
                                anchors.centerIn: parent
                                font.family: AppIcons.fontFamily
                                font.pixelSize: Math.min(64, parent.width * 0.66)
                                color: "white"
                                text: AppIcons.glyph(songModel.showPause ? "pause" : "play_arrow")
                            }
                        }
                    }
                }
                TapHandler {
                    enabled: card.playable
                    onTapped: card.play()
                }
            }
        }

        Column {
            id: texts
            width: parent.width
            spacing: 2
            Row {
                width: parent.width
                spacing: 4
                Text {
                    id: playingMark
                    objectName: "tvSongCardPlayingMark"
                    visible: songModel.showPlayingMark
                    anchors.bottom: titleLink.bottom
                    anchors.bottomMargin: 4
                    font.family: AppIcons.fontFamily
                    font.pixelSize: 18
                    color: titleLink.activeFocus ? "black" : Qt.rgba(1, 1, 1, 0.6)
                    text: AppIcons.glyph("graphic_eq")
                }
                FocusableLink {
                    id: titleLink
                    objectName: "tvSongCardTitle"
                    width: parent.width - (playingMark.visible ? playingMark.width + parent.spacing : 0)
                    text: songModel.titleText
                    color: "white"
                    fontSize: 16
                    fontWeight: Font.Bold
                    maximumLineCount: 2
                    KeyNavigation.up: card.playable ? coverEntry : null
                    KeyNavigation.down: artistLink
                    onActiveFocusChanged: card.entryFocusChanged()
                    onTapped: songModel.openTitle()
                }
            }
            FocusableLink {
                id: artistLink
                objectName: "tvSongCardArtist"
                width: parent.width
                text: songModel.artistText
                color: Qt.rgba(1, 1, 1, 0.6)
                maximumLineCount: 2
                KeyNavigation.up: titleLink
                KeyNavigation.down: albumLink
                onActiveFocusChanged: card.entryFocusChanged()
                onTapped: songModel.openArtist()
            }
            FocusableLink {
                id: albumLink
                objectName: "tvSongCardAlbum"
                width: parent.width
                text: songModel.albumText
                color: Qt.rgba(1, 1, 1, 0.6)
                maximumLineCount: 2
                KeyNavigation.up: artistLink
                onActiveFocusChanged: card.entryFocusChanged()
                onTapped: songModel.openAlbum()
            }
        }
    }
}
