import QtQuick
import QtQuick.Controls
import Velorin

// The rounded box with a spinner shown while a cover is fetched.
Rectangle {
    id: box
    objectName: "coverLoadingBox"
    // Unset (transparent): light grey at 60 %.
    property color boxColor: "transparent"
    color: boxColor.a > 0 ? boxColor : Qt.rgba(0.88, 0.88, 0.88, 0.6)
    BusyIndicator {
        anchors.centerIn: parent
        width: Math.min(40, box.width * 0.5)
        height: width
        running: box.visible
    }
}
