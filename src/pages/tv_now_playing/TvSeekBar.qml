import QtQuick
import Velorin

// The TV seek bar: Left and Right move the thumb by 2 s without seeking, Select or Enter seeks
// there; a tap or a drag seeks at once. Time labels on both sides.
FocusScope {
    id: bar
    objectName: "tvSeekBar"
    property TvSeekBarState seekState: TvSeekBarState {}
    signal focusChange(bool focused)

    implicitHeight: 36
    activeFocusOnTab: true
    onActiveFocusChanged: {
        seekState.focused = activeFocus
        bar.focusChange(activeFocus)
    }
    Keys.onPressed: (event) => { event.accepted = seekState.keyPressed(event.key) }

    // white at 24 % unfocused, white focused, over 200 ms
    property color baseColor: activeFocus ? "white" : Qt.rgba(1, 1, 1, 0.24)
    Behavior on baseColor { ColorAnimation { duration: 200 } }
    readonly property color playedColor: activeFocus ? AppTheme.primary : "grey"
    readonly property real fraction: seekState.durationMs > 0 ? seekState.previewMs / seekState.durationMs : 0

    Text {
        id: elapsed
        objectName: "tvSeekElapsed"
        anchors.left: parent.left
        anchors.verticalCenter: parent.verticalCenter
        width: 64
        font.pixelSize: 14
        color: Qt.rgba(1, 1, 1, 0.54)
        text: seekState.previewText
    }
    Text {
        id: total
        objectName: "tvSeekTotal"
        anchors.right: parent.right
        anchors.verticalCenter: parent.verticalCenter
        width: 64
        horizontalAlignment: Text.AlignRight
        font.pixelSize: 14
        color: Qt.rgba(1, 1, 1, 0.54)
        text: seekState.durationText
    }
    Item {
        id: track
        objectName: "tvSeekTrack"
        anchors.left: elapsed.right
        anchors.right: total.left
        anchors.leftMargin: 12
        anchors.rightMargin: 12
        anchors.verticalCenter: parent.verticalCenter
        height: 5
        Rectangle {
            anchors.fill: parent
            radius: height / 2
            color: bar.baseColor
        }
        Rectangle {
            height: parent.height
            radius: height / 2
            width: seekState.durationMs > 0 ? parent.width * Math.min(1, seekState.bufferedMs / seekState.durationMs) : 0
            color: Qt.rgba(1, 1, 1, 0.38)
        }
        Rectangle {
            objectName: "tvSeekPlayed"
            height: parent.height
            radius: height / 2
            width: parent.width * Math.min(1, bar.fraction)
            color: bar.playedColor
        }
        // the thumb with its glow, allowed outside the bar
        Rectangle {
            visible: bar.activeFocus
            x: parent.width * Math.min(1, bar.fraction) - width / 2
            anchors.verticalCenter: parent.verticalCenter
            width: 30; height: 30; radius: 15
            color: Qt.rgba(AppTheme.primary.r, AppTheme.primary.g, AppTheme.primary.b, 0.25)
        }
        Rectangle {
            objectName: "tvSeekThumb"
            x: parent.width * Math.min(1, bar.fraction) - width / 2
            anchors.verticalCenter: parent.verticalCenter
            width: 12; height: 12; radius: 6
            color: bar.playedColor
        }
        MouseArea {
            anchors.fill: parent
            anchors.topMargin: -12
            anchors.bottomMargin: -12
            function seekAt(x) { seekState.seekTo(Math.max(0, Math.min(1, x / width)) * seekState.durationMs) }
            onPressed: (mouse) => seekAt(mouse.x)
            onPositionChanged: (mouse) => { if (pressed) seekAt(mouse.x) }
        }
    }
}
