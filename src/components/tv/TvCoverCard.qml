import QtQuick
import Velorin

// A cover tile of the TV layouts (albums, artists, playlists, songs): a square cover over a
// title and an optional subtitle. The focused card drops its side margins, so its cover grows.
//
//   cover: CoverImage's request fields ({ coverType, itemId, coverArtId, title, album, artist,
//     serverId }); empty: no cover is loaded and the app icon shows.
//   playing: undefined, or whether the focused card offers to start (true) or is the song
//     playing (false); a badge shows which.
//   scrollIntoView: on each focus change, scroll the enclosing list to show the whole card.
Item {
    id: card
    objectName: "tvCoverCard"
    property string title
    property string subtitle
    property var cover: ({})
    property real cardWidth: 120
    property real cornerRadius: 6
    property int fit: Image.PreserveAspectFit
    property Component placeholder: null
    property var playing: undefined
    property bool scrollIntoView: false
    readonly property bool focused: activeFocus
    readonly property bool hasCoverRequest: !!cover && Object.keys(cover).length > 0
    readonly property real sideMargin: focused ? 0 : 8
    signal tapped()
    signal focusChange(bool focused)

    width: cardWidth
    implicitHeight: cardWidth + 44
    activeFocusOnTab: true

    onActiveFocusChanged: {
        if (scrollIntoView)
            TvScroll.showWhole(card)
        card.focusChange(activeFocus)
    }
    Keys.onPressed: (event) => {
        if (TvKeys.isSelect(event.key) && !event.isAutoRepeat) {
            event.accepted = true
            card.tapped()
        }
    }

    Item {
        id: frame
        objectName: "tvCoverFrame"
        x: card.sideMargin
        y: card.sideMargin
        width: card.width - 2 * card.sideMargin
        height: width
        Behavior on x { NumberAnimation { duration: 200 } }
        Behavior on y { NumberAnimation { duration: 200 } }
        Behavior on width { NumberAnimation { duration: 200 } }

        // the soft shadow below the cover: only the band that shows under its lower edge, so a
        // frame drawn in software does not paint the whole card a second time
        Rectangle {
            x: 1 + card.cornerRadius / 2
            y: parent.height - card.cornerRadius
            width: parent.width - 2 - card.cornerRadius
            height: card.cornerRadius + 4
            radius: Math.min(card.cornerRadius, height / 2)
            color: Qt.rgba(0, 0, 0, 0.3)
        }
        Rectangle {
            anchors.fill: parent
            radius: Math.min(card.cornerRadius, width / 2)
            color: "#2b2b2b"
        }
        CoverImage {
            id: picture
            objectName: "tvCoverImage"
            anchors.fill: parent
            size: card.cardWidth
            radius: Math.min(card.cornerRadius, width / 2)
            fillMode: card.fit
            color: "transparent"
            coverType: card.hasCoverRequest && card.cover.coverType ? card.cover.coverType : "song"
            itemId: card.hasCoverRequest && card.cover.itemId ? card.cover.itemId : ""
            coverArtId: card.hasCoverRequest && card.cover.coverArtId ? card.cover.coverArtId : ""
            title: card.hasCoverRequest && card.cover.title ? card.cover.title : ""
            album: card.hasCoverRequest && card.cover.album ? card.cover.album : ""
            artist: card.hasCoverRequest && card.cover.artist ? card.cover.artist : ""
            serverId: card.hasCoverRequest && card.cover.serverId ? card.cover.serverId : ""
            visible: card.hasCoverRequest
        }
        // the app icon while there is no cover, under the card's own placeholder
        Image {
            objectName: "tvCoverMark"
            anchors.fill: parent
            visible: !picture.hasCover || !card.hasCoverRequest
            source: AppPictures.appIcon
            sourceSize.width: card.cardWidth
            sourceSize.height: card.cardWidth
            fillMode: card.fit
        }
        Loader {
            objectName: "tvCoverPlaceholder"
            anchors.fill: parent
            active: card.placeholder !== null && (!picture.hasCover || !card.hasCoverRequest)
            sourceComponent: card.placeholder
        }
        Rectangle {
            objectName: "tvPlayBadge"
            anchors.centerIn: parent
            width: 72
            height: 72
            radius: 36
            visible: card.focused && card.playing !== undefined
            color: Qt.rgba(0, 0, 0, 0.3)
            Text {
                anchors.centerIn: parent
                font.family: AppIcons.fontFamily
                font.pixelSize: 48
                color: AppTheme.primary
                opacity: 0.8
                text: AppIcons.glyph(card.playing === false ? "graphic_eq" : "play_arrow")
            }
        }
    }

    Column {
        anchors.top: frame.bottom
        anchors.topMargin: 4
        x: 4
        width: card.width - 8
        Text {
            objectName: "tvCoverTitle"
            width: parent.width
            font.pixelSize: 16
            elide: Text.ElideRight
            maximumLineCount: 1
            textFormat: Text.PlainText
            color: card.focused ? "white" : Qt.rgba(1, 1, 1, 0.7)
            text: card.title.length > 0 ? card.title : TvTexts.unknown
        }
        Text {
            objectName: "tvCoverSubtitle"
            width: parent.width
            visible: card.subtitle.length > 0
            font.pixelSize: 14
            elide: Text.ElideRight
            maximumLineCount: 1
            textFormat: Text.PlainText
            color: card.focused ? "white" : Qt.rgba(1, 1, 1, 0.54)
            text: card.subtitle
        }
    }

    TapHandler {
        onTapped: {
            card.forceActiveFocus(Qt.MouseFocusReason)
            card.tapped()
        }
    }
}
