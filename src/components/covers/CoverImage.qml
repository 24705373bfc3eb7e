import QtQuick
import QtQuick.Window
import Velorin

// CoverImage: the picture of a song, an album or an artist, or of a picture address, in a
// size × size box, with a placeholder while it loads or when there is none.
//
//   Which picture (one of the two):
//     coverType: "song" | "album" | "artist"; itemId: the item's server id; coverArtId: the
//     server's cover-art id or picture URL; album, artist, title: the item's texts; serverId: the
//     owning server ("" = the current server);
//     source: a file path, file:// URL or http(s) URL of a picture.
//   Look: size (edge length; the picture is decoded at size × device pixel ratio, off the UI
//     thread), radius (corners), fillMode (default Image.PreserveAspectFit; with a radius the
//     picture always fills the box), horizontalAlignment / verticalAlignment (where a fitted
//     picture sits, default centre), color (box colour behind the picture and of the default
//     placeholder), placeholder (a Component shown while there is no picture and none loads).
//   While it resolves a picture and has none yet, it shows a CoverLoadingBox.
//   lazy: start loading 400 ms after creation (long lists that scroll past quickly).
//   Read: loading, hasCover, file (the cached picture file, "" when none).
//   coverLoaded(string file): a picture file came for the current item.
//   reload(force): ask again; force drops the cached picture first.
Item {
    id: root

    property alias coverType: state.coverType
    property alias itemId: state.itemId
    property alias coverArtId: state.coverArtId
    property alias album: state.album
    property alias artist: state.artist
    property alias title: state.title
    property alias serverId: state.serverId
    property alias source: state.source
    property alias lazy: state.lazy

    property real size: 48
    property real radius: 0
    property int fillMode: Image.PreserveAspectFit
    property int horizontalAlignment: Image.AlignHCenter
    property int verticalAlignment: Image.AlignVCenter
    property color color: AppTheme.dark ? Qt.rgba(1, 1, 1, 0.08) : Qt.rgba(0, 0, 0, 0.06)
    property Component placeholder: null

    readonly property bool loading: state.loading
    readonly property bool hasCover: image.status === Image.Ready
    readonly property string file: state.file

    signal coverLoaded(string file)

    function reload(force) { state.reload(force === true) }

    implicitWidth: size
    implicitHeight: size

    CoverSource {
        id: state
        onCoverLoaded: (file) => root.coverLoaded(file)
    }

    Rectangle {
        objectName: "coverBox"
        anchors.fill: parent
        radius: root.radius
        color: root.color
        visible: !root.hasCover && root.placeholder === null && !(root.loading && root.file === "")
    }

    Loader {
        objectName: "coverPlaceholder"
        anchors.fill: parent
        active: !root.hasCover && root.placeholder !== null && !root.loading
        sourceComponent: root.placeholder
    }

    // Made only while a cover is being resolved: a long grid keeps no idle spinners.
    Loader {
        objectName: "coverLoading"
        anchors.fill: parent
        active: root.loading && root.file === ""
        sourceComponent: CoverLoadingBox { radius: root.radius }
    }

    Image {
        id: image
        objectName: "coverPicture"
        anchors.fill: parent
        readonly property real scale: Screen.devicePixelRatio > 0 ? Screen.devicePixelRatio : 1
        source: state.imageSource === "" ? ""
              : root.radius > 0 ? state.imageSource + "?r=" + Math.round(root.radius * scale)
              : state.imageSource
        sourceSize: Qt.size(Math.ceil(root.width * scale), Math.ceil(root.height * scale))
        fillMode: root.radius > 0 ? Image.Stretch : root.fillMode
        horizontalAlignment: root.horizontalAlignment
        verticalAlignment: root.verticalAlignment
        asynchronous: true
        cache: true
        smooth: true
        visible: status === Image.Ready
    }
}
