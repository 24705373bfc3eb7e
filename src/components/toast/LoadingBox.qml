import QtQuick
import QtQuick.Controls
import Velorin

// The black box of the loading overlay: a spinner, or a ring when a progress is given, and the message.
Rectangle {
    id: box
    property string message
    // A fraction from 0 to 1, or negative for the spinner.
    property real progress: -1

    width: row.implicitWidth + 32
    height: 48
    radius: 10
    color: "black"
    // Keeps the black box apart from a black page.
    border.color: AppTheme.dark ? Qt.rgba(1, 1, 1, 0.16) : "transparent"
    border.width: 1

    Row {
        id: row
        anchors.centerIn: parent
        spacing: 10
        BusyIndicator {
            objectName: "loadingSpinner"
            anchors.verticalCenter: parent.verticalCenter
            visible: box.progress < 0
            running: visible
            implicitWidth: 20
            implicitHeight: 20
            palette.dark: "white"
        }
        ProgressRing {
            objectName: "loadingRing"
            anchors.verticalCenter: parent.verticalCenter
            visible: box.progress >= 0
            progress: Math.max(0, box.progress)
        }
        Text {
            objectName: "loadingText"
            anchors.verticalCenter: parent.verticalCenter
            font.pixelSize: 15
            color: Qt.rgba(1, 1, 1, 0.9)
            textFormat: Text.PlainText
            text: box.message
        }
    }
}
