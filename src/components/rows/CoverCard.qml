import QtQuick
import Velorin

// A cover with a title and an optional subtitle, for grids of albums, artists and playlists.
// The picture comes from `coverDelegate`, loaded into a size × size slot over the placeholder;
// the delegate reads the card's `cover` (the cover request) and size through `card`.
Item {
    id: card
    objectName: "coverCard"
    property var cover
    // Identifies the item the cover is of: a new key builds a new picture control.
    property string coverKey
    property string title
    property string subtitle
    property real size: 160
    property real radius: 8
    property int fit: Image.PreserveAspectFit
    property bool centred: false
    property bool lazy: false
    property Component placeholder: null
    property Component coverDelegate: null
    signal coverLoaded(var file)
    signal tapped()
    // The slot draws its picture (an Image once Ready; any other control at once): the card's
    // placeholder is not painted under it.
    readonly property bool coverShown: coverSlot.item !== null
        && (coverSlot.item.status === undefined || coverSlot.item.status === Image.Ready)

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
    }
    onCoverKeyChanged: {
        if (coverSlot.sourceComponent) {
            coverSlot.active = false
            coverSlot.active = true
        }
    }
    MouseArea {
        anchors.fill: parent
        onClicked: card.tapped()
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
        text: card.subtitle
    }
}
