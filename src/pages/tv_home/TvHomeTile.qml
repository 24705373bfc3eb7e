import QtQuick
import QtQuick.Window
import Velorin

// One of the three large tiles of the TV home: a darkened picture with its title at the lower
// left; the focused tile widens and gets a white border.
Item {
    id: tile
    objectName: "tvHomeTile"
    property string title
    property url picture
    property color fallbackColor: "#37474f"
    readonly property bool focused: activeFocus
    signal tapped()

    width: 216
    height: 150
    activeFocusOnTab: true
    Keys.onPressed: (event) => {
        if (TvKeys.isSelect(event.key) && !event.isAutoRepeat) {
            event.accepted = true
            tile.tapped()
        }
    }

    Rectangle {
        id: face
        objectName: "tvHomeTileFace"
        readonly property real side: tile.focused ? 0 : 8
        readonly property real vertical: tile.focused ? 8 : 16
        readonly property real restWidth: tile.width - 2 * side
        readonly property real restHeight: tile.height - 2 * vertical
        x: side
        y: vertical
        width: restWidth
        height: restHeight
        radius: 8
        color: tile.fallbackColor
        Behavior on x { NumberAnimation { duration: 200 } }
        Behavior on y { NumberAnimation { duration: 200 } }
        Behavior on width { NumberAnimation { duration: 200 } }
        Behavior on height { NumberAnimation { duration: 200 } }

        // rounded with the face; one picture per focus state, so the grow animation decodes nothing
        Image {
            objectName: "tvHomeTilePicture"
            readonly property real scale: Screen.devicePixelRatio > 0 ? Screen.devicePixelRatio : 1
            anchors.fill: parent
            source: tile.picture.toString().length > 0 ? AppPictures.rounded(tile.picture, face.radius * scale) : ""
            sourceSize: Qt.size(Math.ceil(face.restWidth * scale), Math.ceil(face.restHeight * scale))
            fillMode: Image.Stretch
            asynchronous: true
        }
        Rectangle {
            anchors.fill: parent
            radius: 8
            color: Qt.rgba(0, 0, 0, 0.2)
        }
        // the lower panel, fading in from 40 % of the height
        Rectangle {
            anchors.fill: parent
            radius: 8
            gradient: Gradient {
                GradientStop { position: 0.4; color: "transparent" }
                GradientStop { position: 1.0; color: Qt.rgba(0, 0, 0, 0.87) }
            }
        }
        Text {
            objectName: "tvHomeTileTitle"
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.bottom: parent.bottom
            anchors.margins: 12
            font.pixelSize: 18
            font.bold: true
            color: "white"
            // a long title takes a second line rather than losing its end
            wrapMode: Text.WordWrap
            maximumLineCount: 2
            elide: Text.ElideRight
            textFormat: Text.PlainText
            text: tile.title
        }
        // the focus border, over the picture
        Rectangle {
            anchors.fill: parent
            radius: 8
            color: "transparent"
            border.width: tile.focused ? 2 : 0
            border.color: "white"
        }
    }

    TapHandler {
        onTapped: {
            tile.forceActiveFocus(Qt.MouseFocusReason)
            tile.tapped()
        }
    }
}
