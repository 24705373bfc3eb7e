import QtQuick
import QtQuick.Window
import Velorin

// A picture (a "qrc:" or "file:" address) cut to fill the item, blurred by a Gaussian of sigma
// `blur` and its corners rounded by `radius` (both in the item's pixels). It is drawn off the UI
// thread by the cover image provider and shown as a plain image, so every renderer shows the same
// picture (shader effects draw nothing on the software one). The picture is drawn at the item's
// size rounded up to `step` pixels, so a resize draws it again only now and then; the one shown
// stays until the next is drawn, so a new size or blur never blanks it.
Item {
    id: root
    property url source
    property real blur: 0
    property real radius: 0
    property int step: 1
    // The drawn picture shows (it is empty until the first one is drawn).
    readonly property bool ready: shown.status === Image.Ready

    readonly property real pixelRatio: Screen.devicePixelRatio > 0 ? Screen.devicePixelRatio : 1
    readonly property size drawSize: Qt.size(Math.ceil(width * pixelRatio / step) * step, Math.ceil(height * pixelRatio / step) * step)
    readonly property string wanted: drawSize.width > 0 && drawSize.height > 0 && source.toString() !== ""
                                     ? AppPictures.blurred(source, blur * pixelRatio, radius * pixelRatio) : ""
    property string shownSource: ""
    property size shownSize: Qt.size(0, 0)
    readonly property bool changed: wanted !== shownSource || drawSize.width !== shownSize.width
                                    || drawSize.height !== shownSize.height

    Image {
        id: shown
        objectName: root.objectName + "Shown"
        anchors.fill: parent
        source: root.shownSource
        sourceSize: root.shownSize
        fillMode: Image.PreserveAspectCrop
        smooth: false
        asynchronous: true
    }
    Image {
        id: next
        objectName: root.objectName + "Next"
        visible: false
        source: root.changed ? root.wanted : ""
        sourceSize: root.drawSize
        asynchronous: true
        // Taken once this binding round is over (a picture already in the cache is ready while
        // its source is still being set); the shown image takes it from the cache at once.
        onStatusChanged: if (status === Image.Ready) Qt.callLater(root.takeNext)
    }
    function takeNext() {
        if (next.status !== Image.Ready || next.source.toString() === "")
            return
        shownSize = next.sourceSize
        shownSource = next.source
    }
    // No picture wanted (no address): none shown.
    onWantedChanged: if (wanted === "") shownSource = ""
}
