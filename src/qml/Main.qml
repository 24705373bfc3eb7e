import QtQuick
import QtQuick.Controls

ApplicationWindow {
    id: window
    objectName: "mainWindow"
    width: 1000
    height: 600
    minimumWidth: 1000
    minimumHeight: 600
    visible: true
    title: "Velorin"
    color: palette.window

    // The shell, sidebar and pages are placed inside this frame.
    Rectangle {
        id: frame
        objectName: "shellFrame"
        anchors.fill: parent
        anchors.margins: 0
        color: "transparent"
        border.color: Qt.rgba(0.5, 0.5, 0.5, 0.35)
        border.width: 1
    }
}
