import QtQuick
import Velorin

// A seek bar with its buffered part; dragging seeks when the drag ends.
Item {
    id: line
    property real position: 0
    property real duration: 0
    property real buffered: 0
    property real barHeight: 2
    property real thumbRadius: 4
    property color baseColor: Qt.rgba(0, 0, 0, 0.12)
    property color progressColor: "white"
    property color bufferedColor: Qt.rgba(1, 1, 1, 0.38)
    property color thumbColor: progressColor
    signal seekRequested(real positionMs)

    readonly property bool dragging: area.pressed
    readonly property real shownPosition: dragging ? area.dragValue : position
    function fraction(v) { return duration > 0 ? Math.max(0, Math.min(1, v / duration)) : 0 }

    implicitHeight: thumbRadius * 2 + 4
    Rectangle {
        id: track
        anchors.verticalCenter: parent.verticalCenter
        x: line.thumbRadius
        width: parent.width - 2 * line.thumbRadius
        height: line.barHeight
        radius: height / 2
        color: line.baseColor
        Rectangle {
            height: parent.height
            radius: parent.radius
            width: parent.width * line.fraction(line.buffered)
            color: line.bufferedColor
        }
        Rectangle {
            height: parent.height
            radius: parent.radius
            width: parent.width * line.fraction(line.shownPosition)
            color: line.progressColor
        }
    }
    Rectangle {
        objectName: "seekThumb"
        width: line.thumbRadius * 2
        height: width
        radius: width / 2
        color: line.thumbColor
        anchors.verticalCenter: parent.verticalCenter
        x: track.x + track.width * line.fraction(line.shownPosition) - line.thumbRadius
        visible: line.duration > 0
    }
    MouseArea {
        id: area
        objectName: "seekArea"
        anchors.fill: parent
        anchors.topMargin: -6
        anchors.bottomMargin: -6
        enabled: line.duration > 0
        property real dragValue: 0
        function valueAt(x) { return Math.max(0, Math.min(1, (x - track.x) / Math.max(1, track.width))) * line.duration }
        onPressed: (mouse) => dragValue = valueAt(mouse.x)
        onPositionChanged: (mouse) => dragValue = valueAt(mouse.x)
        onReleased: (mouse) => line.seekRequested(valueAt(mouse.x))
    }
}
