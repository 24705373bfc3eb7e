import QtQuick
import QtQuick.Controls
import Velorin

// A small spinner and the loading label, right-aligned, while home data or a background task loads.
Row {
    id: indicator
    objectName: "homeLoadingIndicator"
    spacing: 8
    layoutDirection: Qt.RightToLeft
    visible: loadingState.shown

    HomeLoadingIndicatorState {
        id: loadingState
    }

    Text {
        objectName: "homeLoadingLabel"
        anchors.verticalCenter: parent.verticalCenter
        font.pixelSize: 14
        color: Qt.rgba(1, 1, 1, 0.54)
        textFormat: Text.PlainText
        text: loadingState.label
    }
    BusyIndicator {
        anchors.verticalCenter: parent.verticalCenter
        width: 20
        height: 20
        running: indicator.visible
    }
}
