import QtQuick
import QtQuick.Controls
import Velorin

// The running background tasks; a row with a route (the download queue) opens its page.
DialogPanel {
    id: panel
    objectName: "backgroundTaskPanel"
    floating: true
    panelHeight: Math.min(windowHeight * 0.7, 72 + Math.max(1, list.count) * 64 + 24)
    Behavior on panelHeight { NumberAnimation { duration: 200 } }

    header: Component {
        Text {
            objectName: "backgroundTaskPanelTitle"
            topPadding: 16
            leftPadding: 16
            rightPadding: 16
            font.pixelSize: 16
            font.bold: true
            wrapMode: Text.Wrap
            maximumLineCount: 2
            elide: Text.ElideRight
            color: AppTheme.onSurface
            text: BackgroundTaskBoard.panelTitle
        }
    }

    ListView {
        id: list
        objectName: "backgroundTaskList"
        anchors { fill: parent; margins: 8 }
        clip: true
        model: BackgroundTaskBoard.rows
        delegate: ItemDelegate {
            id: row
            required property int index
            required property var modelData
            objectName: "backgroundTaskRow_" + index
            width: list.width
            height: 64
            background: Rectangle {
                radius: 8
                color: AppTheme.onSurface
                opacity: row.down ? 0.12 : row.hovered && row.modelData.route !== "" ? 0.06 : 0
            }
            contentItem: Item {
                Rectangle {
                    id: badge
                    objectName: "backgroundTaskBadge_" + row.index
                    width: 12
                    height: 12
                    radius: 6
                    anchors { left: parent.left; leftMargin: 8; verticalCenter: parent.verticalCenter }
                    color: row.modelData.active ? "#FF4CAF50" : "#FFFF9800"
                }
                Column {
                    anchors { left: badge.right; leftMargin: 12; right: chevron.left; rightMargin: 8
                              verticalCenter: parent.verticalCenter }
                    spacing: 2
                    Text {
                        width: parent.width
                        font.pixelSize: 15
                        font.bold: true
                        elide: Text.ElideRight
                        color: AppTheme.onSurface
                        text: row.modelData.title
                    }
                    Text {
                        objectName: "backgroundTaskSubtitle_" + row.index
                        width: parent.width
                        font.pixelSize: 13
                        elide: Text.ElideRight
                        textFormat: Text.PlainText
                        color: AppTheme.onSurfaceVariant
                        text: row.modelData.subtitle
                    }
                }
                Text {
                    id: chevron
                    anchors { right: parent.right; rightMargin: 4; verticalCenter: parent.verticalCenter }
                    visible: row.modelData.route !== ""
                    width: visible ? implicitWidth : 0
                    font.family: AppIcons.fontFamily
                    font.pixelSize: 20
                    color: AppTheme.onSurfaceVariant
                    text: AppIcons.glyph("chevron_right")
                }
            }
            onClicked: BackgroundTaskBoard.openRow(row.index)
        }
    }
}
