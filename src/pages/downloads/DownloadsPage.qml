import QtQuick
import QtQuick.Controls
import Velorin

// Route "downloads": the download queue. Tapping a row pauses or resumes it; its button removes it.
Item {
    id: page
    objectName: "downloadsPage"
    property DownloadManageController controller: DownloadManageController {}
    readonly property DownloadManageController downloads: controller

    Component.onCompleted: Qt.callLater(downloads.start)

    PageScaffold {
        anchors.fill: parent
        title: downloads.title
        commandBarItems: [
            { objectName: "downloadsToggleAll", icon: downloads.anyActive ? "pause" : "play_arrow",
              label: downloads.toggleAllText, action: () => downloads.toggleAll() },
            { objectName: "downloadsCancelAll", icon: "delete", label: downloads.cancelAllText,
              action: () => downloads.cancelAll() }
        ]

        ListView {
            id: list
            objectName: "downloadsList"
            anchors { fill: parent; leftMargin: 16; rightMargin: 16 }
            clip: true
            visible: !downloads.empty
            boundsBehavior: Flickable.StopAtBounds
            model: downloads.tasks
            reuseItems: true
            ScrollBar.vertical: ScrollBar {}
            delegate: ItemDelegate {
                id: row
                required property int index
                required property int position
                required property string title
                required property string statusText
                required property bool canRetry
                objectName: "downloadRow_" + index
                width: list.width
                height: 60
                background: Rectangle {
                    radius: 8
                    color: AppTheme.onSurface
                    opacity: row.down ? 0.12 : row.hovered ? 0.06 : 0
                }
                contentItem: Item {
                    Text {
                        id: number
                        width: 40
                        anchors.verticalCenter: parent.verticalCenter
                        horizontalAlignment: Text.AlignHCenter
                        font.pixelSize: 14
                        color: AppTheme.onSurfaceVariant
                        text: row.position
                    }
                    Column {
                        anchors { left: number.right; leftMargin: 8; right: retry.visible ? retry.left : remove.left
                                  rightMargin: 8; verticalCenter: parent.verticalCenter }
                        spacing: 4
                        Text {
                            objectName: "downloadTitle_" + row.index
                            width: parent.width
                            elide: Text.ElideRight
                            maximumLineCount: 1
                            textFormat: Text.PlainText
                            font.pixelSize: 15
                            color: AppTheme.onSurface
                            text: row.title
                        }
                        Text {
                            id: status
                            objectName: "downloadStatus_" + row.index
                            width: parent.width
                            elide: Text.ElideRight
                            maximumLineCount: 1
                            textFormat: Text.PlainText
                            font.pixelSize: 12
                            color: row.canRetry ? AppTheme.error : AppTheme.onSurfaceVariant
                            text: row.statusText
                            HoverHandler { id: statusHover }
                            ToolTip.visible: statusHover.hovered && status.truncated
                            ToolTip.text: row.statusText
                        }
                    }
                    ToolButton {
                        id: retry
                        objectName: "downloadRetry_" + row.index
                        visible: row.canRetry
                        anchors { right: remove.left; verticalCenter: parent.verticalCenter }
                        ToolTip.visible: hovered
                        ToolTip.text: downloads.retryText
                        contentItem: Text {
                            font.family: AppIcons.fontFamily
                            font.pixelSize: 20
                            horizontalAlignment: Text.AlignHCenter
                            verticalAlignment: Text.AlignVCenter
                            color: AppTheme.onSurfaceVariant
                            text: AppIcons.glyph("refresh")
                        }
                        onClicked: downloads.toggleTask(row.index)
                    }
                    ToolButton {
                        id: remove
                        objectName: "downloadDelete_" + row.index
                        anchors { right: parent.right; verticalCenter: parent.verticalCenter }
                        contentItem: Text {
                            font.family: AppIcons.fontFamily
                            font.pixelSize: 20
                            horizontalAlignment: Text.AlignHCenter
                            verticalAlignment: Text.AlignVCenter
                            color: AppTheme.onSurfaceVariant
                            text: AppIcons.glyph("delete")
                        }
                        onClicked: downloads.deleteTask(row.index)
                    }
                }
                onClicked: downloads.toggleTask(row.index)
            }
            footer: LoadMoreIndicator {}
        }

        Column {
            objectName: "downloadsEmpty"
            visible: downloads.loaded && downloads.empty
            anchors.centerIn: parent
            anchors.verticalCenterOffset: -PageSpace.listBottomSpace / 2
            spacing: 12
            Text {
                anchors.horizontalCenter: parent.horizontalCenter
                font.family: AppIcons.fontFamily
                font.pixelSize: 96
                color: "#FF9E9E9E"
                text: AppIcons.glyph("file_download")
            }
            Text {
                objectName: "downloadsEmptyText"
                anchors.horizontalCenter: parent.horizontalCenter
                font.pixelSize: 16
                color: "#FF9E9E9E"
                text: downloads.emptyText
            }
        }
    }
}
