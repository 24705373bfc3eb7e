import QtQuick
import QtQuick.Window
import Velorin

// The neutral text pill near the bottom: black at 60 % with the message in white.
Rectangle {
    id: toast
    property string message
    property bool shown: false

    width: Math.min(label.implicitWidth + 40, (Window.width > 0 ? Window.width : 600) - 40)
    height: Math.max(40, label.implicitHeight + 16)
    radius: height / 2
    color: Qt.rgba(0, 0, 0, 0.6)
    opacity: shown ? 1 : 0
    visible: opacity > 0
    Behavior on opacity { NumberAnimation { duration: 200 } }

    Text {
        id: label
        objectName: "plainToastText"
        anchors.centerIn: parent
        width: Math.min(implicitWidth, toast.width - 40)
        horizontalAlignment: Text.AlignHCenter
        font.pixelSize: 15
        color: "white"
        elide: Text.ElideRight
        textFormat: Text.PlainText
        text: toast.message
    }
}
