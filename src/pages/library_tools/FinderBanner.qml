import QtQuick
import Velorin

// The orange reminder at the top of the finder pages.
Rectangle {
    id: banner
    property string text
    width: parent ? parent.width : 400
    height: label.implicitHeight + 20
    radius: 8
    color: "#FFFF9800"
    Text {
        id: label
        objectName: "finderBannerText"
        anchors { left: parent.left; right: parent.right; verticalCenter: parent.verticalCenter; margins: 12 }
        wrapMode: Text.Wrap
        textFormat: Text.PlainText
        font.pixelSize: 14
        color: "white"
        text: banner.text
    }
}
