import QtQuick
import Velorin

// The expanding volume slider of the lyric view: a tap on the icon opens a 144-wide pill; the
// volume changes when the pointer goes up, and the pill closes 3 s after the pointer leaves.
Item {
    id: pill
    objectName: "volumePill"
    property real volume: 1
    property bool expanded: false
    // The player's volume, except while the pointer is down on the pill: then where it is.
    readonly property real levelWidth: area.pressed ? dragWidth : volume * 144
    property real dragWidth: 0
    property real hoverWidth: 0
    signal volumeChosen(real volume)
    signal dragging(bool active)

    implicitWidth: icon.width + 144 * reveal
    implicitHeight: 40
    property real reveal: expanded ? 1 : 0
    Behavior on reveal { NumberAnimation { duration: 200 } }

    function refresh() { expanded = true }

    PlayerIconButton {
        id: icon
        objectName: "volumeIcon"
        anchors.verticalCenter: parent.verticalCenter
        size: 22
        enabled: !pill.expanded
        color: pill.expanded ? "grey" : Qt.rgba(1, 1, 1, 0.7)
        glyph: AppIcons.glyph(pill.levelWidth === 0 ? "volume_off" : pill.levelWidth >= 72 ? "volume_up" : "volume_down")
        onClicked: pill.refresh()
    }

    Rectangle {
        id: box
        objectName: "volumeBox"
        x: icon.width
        anchors.verticalCenter: parent.verticalCenter
        width: 144 * pill.reveal
        height: 40
        radius: 10
        clip: true
        opacity: pill.reveal
        visible: pill.reveal > 0
        color: Qt.rgba(1, 1, 1, 0.1)
        Rectangle { width: pill.levelWidth; height: parent.height; color: "white" }
        Rectangle {
            width: pill.hoverWidth
            height: parent.height
            color: pill.hoverWidth > pill.levelWidth ? Qt.rgba(1, 1, 1, 0.24) : Qt.rgba(0, 0, 0, 0.26)
        }
        Text {
            objectName: "volumePercent"
            anchors.right: parent.right
            anchors.rightMargin: 8
            anchors.verticalCenter: parent.verticalCenter
            font.pixelSize: 12
            color: pill.levelWidth > 110 ? "black" : "white"
            text: PlayerColors.volumePercent(pill.hoverWidth !== 0 ? pill.hoverWidth : pill.levelWidth) + "%"
        }
        MouseArea {
            id: area
            anchors.fill: parent
            hoverEnabled: true
            function at(x) { return Math.max(0, Math.min(144, x)) }
            onEntered: collapse.stop()
            onExited: { pill.hoverWidth = 0; collapse.restart() }
            onPositionChanged: (mouse) => {
                if (pressed) {
                    pill.dragging(true)
                    pill.dragWidth = at(mouse.x)
                } else {
                    pill.hoverWidth = at(mouse.x)
                }
            }
            onPressed: (mouse) => { collapse.stop(); pill.hoverWidth = 0; pill.dragWidth = at(mouse.x) }
            onReleased: { pill.dragging(false); pill.volumeChosen(pill.dragWidth / 144) }
        }
    }
    Timer {
        id: collapse
        interval: 3000
        onTriggered: pill.expanded = false
    }
}
