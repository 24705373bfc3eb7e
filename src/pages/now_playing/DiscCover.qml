import QtQuick
import QtQuick.Window
import Velorin

// The playing song's cover as a turning disc (circle style) or a card (square style), as large
// as the space allows; it turns once per 20 s while `turning` and stands at 0 `atRest`.
Item {
    id: disc
    objectName: "discCover"
    property PlayerBarState player
    property bool square: false
    property bool turning: false
    property bool atRest: true
    readonly property real size: Math.max(0, Math.min(width, height))
    readonly property real outer: Math.max(size - 48, 0)
    readonly property real inner: Math.max(outer - 20, 0)

    Item {
        id: spinner
        objectName: "discSpinner"
        visible: !disc.square && disc.size > 0
        anchors.centerIn: parent
        width: disc.outer
        height: disc.outer
        Behavior on width { NumberAnimation { duration: 300; easing.type: Easing.InOutCubic } }
        Behavior on height { NumberAnimation { duration: 300; easing.type: Easing.InOutCubic } }
        Rectangle { anchors.fill: parent; radius: width / 2; color: Qt.rgba(1, 1, 1, 0.3) }
        Rectangle {
            anchors.centerIn: parent
            width: disc.inner
            height: disc.inner
            radius: width / 2
            color: "#161616"
            border.width: 2
            border.color: Qt.rgba(0, 0, 0, 0.26)
        }
        Rectangle {
            anchors.centerIn: parent
            width: disc.inner * 0.7
            height: width
            radius: width / 2
            color: "white"
            CoverSlot {
                anchors.fill: parent
                radius: width / 2
                player: disc.player
            }
        }
        // The record over the cover's edge; the cover shows through its clear centre.
        Image {
            objectName: "discRecord"
            readonly property real scale: Screen.devicePixelRatio > 0 ? Screen.devicePixelRatio : 1
            anchors.centerIn: parent
            width: Math.max(0, disc.inner - 20)
            height: width
            source: AppPictures.albumDisc
            sourceSize: Qt.size(Math.ceil(width * scale), Math.ceil(width * scale))
            asynchronous: true
            smooth: true
        }
        // Runs from the first turn until the disc is put back to rest; a pause holds it at its
        // angle, so playing again goes on from there.
        NumberAnimation on rotation {
            id: turn
            objectName: "discTurn"
            from: 0
            to: 360
            duration: 20000
            loops: Animation.Infinite
            running: !disc.atRest
            paused: running && !(disc.turning && disc.visible)
        }
        Connections {
            target: disc
            function onAtRestChanged() { if (disc.atRest) spinner.rotation = 0 }
        }
    }

    Rectangle {
        visible: disc.square && disc.size > 72
        anchors.centerIn: parent
        width: Math.max(0, disc.size - 72)
        height: width
        radius: 20
        color: Qt.rgba(1, 1, 1, 0.08)
        clip: true
        CoverSlot { anchors.fill: parent; radius: 20; player: disc.player }
    }
}
