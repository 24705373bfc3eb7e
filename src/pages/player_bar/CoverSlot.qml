import QtQuick
import Velorin

// Where a player view shows the playing song's cover. `source` is the cover file the player
// found; without one the music-note mark stands in. The shared CoverImage takes this place
// once it is part of the program.
Item {
    id: slot
    objectName: "coverSlot"
    property string source
    property real radius: 4
    // false: nothing shows until a cover has loaded (backgrounds)
    property bool placeholder: true
    // Image.PreserveAspectCrop for a background, which the cover has to fill
    property int fillMode: Image.PreserveAspectFit
    Rectangle {
        anchors.fill: parent
        radius: slot.radius
        color: Qt.rgba(0.5, 0.5, 0.5, 0.25)
        visible: slot.placeholder && image.status !== Image.Ready
        Text {
            anchors.centerIn: parent
            text: AppIcons.glyph("music_note")
            font.family: AppIcons.fontFamily
            font.pixelSize: Math.max(8, Math.min(parent.width, parent.height) * 0.5)
            color: Qt.rgba(1, 1, 1, 0.7)
        }
    }
    Image {
        id: image
        anchors.fill: parent
        source: slot.source
        fillMode: slot.fillMode
        asynchronous: true
        sourceSize.width: width * 2
        sourceSize.height: height * 2
    }
}
