import QtQuick
import Velorin

// A cover with a title and an optional subtitle, for grids of albums, artists and playlists.
// The picture is a CoverImage of `cover`, loaded into a size × size slot over the placeholder.
// `cover` holds CoverImage's request fields: { coverType, itemId, coverArtId, title, album,
// artist, serverId } for an item, or { source } for a picture address. `coverDelegate` replaces
// the picture control; it reads what it shows from where it is declared.
Item {
    id: card
    objectName: "coverCard"
    property var cover: ({})
    // Identifies the item the cover is of: a new key builds a new picture control.
    property string coverKey: keyOf(cover)
    property string title
    property string subtitle
    property real size: 160
    property real radius: 8
    property int fit: Image.PreserveAspectFit
    property bool centred: false
    property bool lazy: false
    property Component placeholder: null
    property Component coverDelegate: defaultCover
    // The subtitle is a link (an album's artist): a tap on its text reports subtitleTapped.
    property bool subtitleLinked: false
    signal coverLoaded(var file)
    signal tapped()
    signal subtitleTapped()
    // The slot draws its picture (a CoverImage with its cover, an Image once Ready; any other
    // control at once): the card's placeholder is not painted under it.
    readonly property bool coverShown: coverSlot.item !== null
        && (coverSlot.item.hasCover !== undefined ? coverSlot.item.hasCover
            : coverSlot.item.status === undefined || coverSlot.item.status === Image.Ready)

    // The kind's index and the request's identifying texts, joined by "-".
    function keyOf(request) {
        if (!request || Object.keys(request).length === 0)
            return ""
        if (request.source)
            return request.source
        const kinds = ["song", "album", "artist"]
        return [Math.max(0, kinds.indexOf(request.coverType || "song")), request.itemId || "",
                request.coverArtId || "", request.album || "", request.artist || ""].join("-")
    }

    Component {
        id: defaultCover
        CoverImage {
            coverType: card.cover && card.cover.coverType ? card.cover.coverType : "song"
            itemId: card.cover && card.cover.itemId ? card.cover.itemId : ""
            coverArtId: card.cover && card.cover.coverArtId ? card.cover.coverArtId : ""
            title: card.cover && card.cover.title ? card.cover.title : ""
            album: card.cover && card.cover.album ? card.cover.album : ""
            artist: card.cover && card.cover.artist ? card.cover.artist : ""
            serverId: card.cover && card.cover.serverId ? card.cover.serverId : ""
            source: card.cover && card.cover.source ? card.cover.source : ""
            size: card.size
            radius: card.radius
            fillMode: card.fit
            lazy: card.lazy
            // The card paints the placeholder; the control only its loading box and picture.
            color: "transparent"
            onCoverLoaded: (file) => card.coverLoaded(file)
        }
    }

    width: size
    implicitHeight: size + 4 + 20 + (subtitle !== "" ? 20 : 0)
    height: implicitHeight

    Rectangle {
        id: defaultPlaceholder
        objectName: "coverCardPlaceholder"
        visible: card.placeholder === null && !card.coverShown
        width: card.size
        height: card.size
        radius: card.radius
        color: AppTheme.dark ? "#424242" : "#E0E0E0"
        Text {
            anchors.centerIn: parent
            font.family: AppIcons.fontFamily
            font.pixelSize: card.size * 0.6
            color: Qt.rgba(AppTheme.onSurface.r, AppTheme.onSurface.g, AppTheme.onSurface.b, 0.65)
            text: AppIcons.glyph("album")
        }
    }
    Loader {
        width: card.size
        height: card.size
        active: card.placeholder !== null && !card.coverShown
        sourceComponent: card.placeholder
    }
    Loader {
        id: coverSlot
        objectName: "coverCardSlot"
        width: card.size
        height: card.size
        sourceComponent: card.coverDelegate
        // No request, no picture control: the card shows its placeholder.
        active: !card.rebuilding && card.coverDelegate !== null
                && (card.coverDelegate !== defaultCover || card.coverKey !== "")
    }
    property bool rebuilding: false
    onCoverKeyChanged: {
        // Only a control already made shows another item's cover.
        if (coverSlot.item === null)
            return
        rebuilding = true
        rebuilding = false
    }
    MouseArea {
        anchors.fill: parent
        onClicked: card.tapped()
    }
    // With the keyboard focus (where a page lets the card take it): Enter opens it.
    Keys.onReturnPressed: (event) => { if (!event.isAutoRepeat) card.tapped() }
    Keys.onEnterPressed: (event) => { if (!event.isAutoRepeat) card.tapped() }
    FocusRing {
        anchors.fill: undefined
        // inside the top edge: a row of cards clips there
        x: -3
        y: 0
        width: card.size + 6
        height: card.height + 3
        radius: card.radius + 3
    }

    Text {
        objectName: "coverCardTitle"
        y: card.size + 4
        width: card.size
        height: 20
        verticalAlignment: Text.AlignVCenter
        horizontalAlignment: card.centred ? Text.AlignHCenter : Text.AlignLeft
        font.pixelSize: 14
        font.bold: true
        elide: Text.ElideRight
        maximumLineCount: 1
        textFormat: Text.PlainText
        color: AppTheme.onSurface
        text: card.title
    }
    Text {
        id: subtitleText
        objectName: "coverCardSubtitle"
        visible: card.subtitle !== ""
        y: card.size + 24
        width: card.size
        height: 20
        verticalAlignment: Text.AlignVCenter
        horizontalAlignment: card.centred ? Text.AlignHCenter : Text.AlignLeft
        font.pixelSize: 12
        elide: Text.ElideRight
        maximumLineCount: 1
        textFormat: Text.PlainText
        color: AppTheme.dark ? "#BDBDBD" : "#757575"
        font.underline: subtitleLink.containsMouse
        text: card.subtitle
        MouseArea {
            id: subtitleLink
            objectName: "coverCardSubtitleLink"
            enabled: card.subtitleLinked
            visible: enabled
            x: card.centred ? (parent.width - width) / 2 : 0
            width: Math.min(parent.width, parent.implicitWidth)
            height: parent.height
            hoverEnabled: true
            cursorShape: Qt.PointingHandCursor
            onClicked: card.subtitleTapped()
        }
    }
}
