import QtQuick
import QtQuick.Controls
import Velorin

// The suggestion tab of the now-playing views: songs like the playing one; a tap plays them
// from that song.
Item {
    id: panel
    objectName: "similarSongsPanel"
    property SimilarSongsController controller: SimilarSongsController {}

    BusyIndicator {
        anchors.centerIn: parent
        running: panel.controller.loading && list.count === 0
        visible: running
    }
    Text {
        objectName: "similarSongsEmpty"
        anchors.centerIn: parent
        visible: !panel.controller.loading && list.count === 0
        text: panel.controller.emptyText
        color: Qt.rgba(1, 1, 1, 0.7)
        font.pixelSize: 14
    }
    ListView {
        id: list
        objectName: "similarSongsList"
        anchors.fill: parent
        anchors.margins: 12
        clip: true
        model: panel.controller.rows
        ScrollBar.vertical: ScrollBar {}
        delegate: MouseArea {
            required property int index
            required property var modelData
            objectName: "similarSong_" + index
            width: list.width
            height: 56
            hoverEnabled: true
            onClicked: panel.controller.play(index)
            Rectangle {
                anchors.fill: parent
                radius: 8
                color: "white"
                opacity: parent.containsMouse ? 0.1 : 0
            }
            Column {
                anchors.left: parent.left
                anchors.right: parent.right
                anchors.margins: 12
                anchors.verticalCenter: parent.verticalCenter
                spacing: 2
                Text {
                    width: parent.width
                    text: modelData.title
                    textFormat: Text.PlainText
                    elide: Text.ElideRight
                    font.pixelSize: 15
                    color: "white"
                }
                Text {
                    width: parent.width
                    text: modelData.subtitle
                    textFormat: Text.PlainText
                    elide: Text.ElideRight
                    font.pixelSize: 12
                    color: Qt.rgba(1, 1, 1, 0.7)
                }
            }
        }
    }
}
