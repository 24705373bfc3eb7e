import QtQuick
import QtQuick.Window
import Velorin

// A coloured notification pill: the kind's icon and the message in white.
Rectangle {
    id: toast
    property string kind: "success"
    property string message
    property bool closing: false

    readonly property color kindColor: kind === "success" ? "#FF4CAF50"
                                     : kind === "warning" ? "#FFFF9800"
                                     : kind === "error" ? "#FFF44336" : "#FF2196F3"
    readonly property string kindIcon: kind === "success" ? AppIcons.checkCircle
                                     : kind === "warning" ? AppIcons.warning
                                     : kind === "error" ? AppIcons.error : AppIcons.info

    readonly property real maxWidth: (Window.width > 0 ? Window.width : 600) - 40
    implicitWidth: Math.min(row.implicitWidth + 32, maxWidth)
    implicitHeight: 44
    width: implicitWidth
    height: implicitHeight
    radius: height / 2
    color: kindColor
    opacity: 0

    Row {
        id: row
        anchors.centerIn: parent
        spacing: 8
        Text {
            anchors.verticalCenter: parent.verticalCenter
            font.family: AppIcons.fontFamily
            font.pixelSize: 22
            color: Qt.lighter(toast.kindColor, 1.45)
            text: toast.kindIcon
        }
        Text {
            objectName: "notifyToastText"
            anchors.verticalCenter: parent.verticalCenter
            width: Math.min(implicitWidth, toast.maxWidth - 70)
            font.pixelSize: 15
            color: "white"
            elide: Text.ElideRight
            textFormat: Text.PlainText
            text: toast.message
        }
    }

    states: State {
        name: "shown"
        when: !toast.closing
        PropertyChanges { target: toast; opacity: 1 }
    }
    transitions: Transition {
        NumberAnimation { property: "opacity"; duration: 200 }
    }
}
