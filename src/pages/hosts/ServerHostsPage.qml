import QtQuick
import QtQuick.Controls
import Velorin

// The connection lines of one server. Tap a line to move onto it; drag the handle to reorder;
// lines the user entered have a menu with Edit and Delete.
PageScaffold {
    id: page
    objectName: "serverHostsPage"
    // The server id the library page handed over.
    property var model
    property alias controller: controller
    readonly property var texts: controller.texts
    title: texts.title
    commandBarItems: [{ icon: "add", label: texts.add, action: () => controller.openAdd() }]

    ServerHostsController {
        id: controller
        serverId: page.model ? String(page.model) : ""
    }

    ListView {
        id: list
        objectName: "hostList"
        x: 24
        y: 8
        width: parent.width - 48
        height: parent.height - 16
        clip: true
        spacing: 6
        interactive: !dragging
        property bool dragging: false
        readonly property int rowHeight: 68
        model: controller.entries
        delegate: Rectangle {
            id: row
            objectName: "hostRow_" + index
            width: list.width
            height: list.rowHeight
            radius: 10
            color: rowArea.containsMouse ? Qt.darker(AppTheme.surfaceVariant, 1.05) : AppTheme.surfaceVariant
            MouseArea {
                id: rowArea
                anchors.fill: parent
                hoverEnabled: true
                onClicked: controller.switchHost(modelData.url)
            }
            Text {
                id: handle
                anchors.left: parent.left
                anchors.leftMargin: 10
                anchors.verticalCenter: parent.verticalCenter
                text: AppIcons.glyph("drag_handle")
                font.family: AppIcons.fontFamily
                font.pixelSize: 22
                color: AppTheme.onSurfaceVariant
                MouseArea {
                    objectName: "hostDrag_" + index
                    anchors.fill: parent
                    anchors.margins: -8
                    cursorShape: Qt.SizeVerCursor
                    property int target: index
                    onPressed: list.dragging = true
                    onPositionChanged: (mouse) => {
                        const y = mapToItem(list.contentItem, mouse.x, mouse.y).y
                        const at = Math.max(0, Math.min(list.count - 1, Math.floor(y / (list.rowHeight + list.spacing))))
                        if (at !== index) {
                            const targetKey = controller.entries[at].key
                            controller.moveHostEntry(modelData.key, targetKey)
                        }
                    }
                    onReleased: {
                        list.dragging = false
                        controller.finishHostReorder(modelData.key)
                    }
                }
            }
            Column {
                anchors.left: handle.right
                anchors.leftMargin: 12
                anchors.right: marks.left
                anchors.rightMargin: 8
                anchors.verticalCenter: parent.verticalCenter
                spacing: 2
                Text {
                    objectName: "hostUrl_" + index
                    width: parent.width
                    text: modelData.url
                    textFormat: Text.PlainText
                    maximumLineCount: 2
                    wrapMode: Text.WrapAnywhere
                    elide: Text.ElideRight
                    color: AppTheme.onSurface
                    font.pixelSize: 15
                }
                Text {
                    objectName: "hostLabel_" + index
                    text: modelData.label
                    color: AppTheme.onSurfaceVariant
                    font.pixelSize: 12
                }
            }
            Row {
                id: marks
                anchors.right: parent.right
                anchors.rightMargin: 8
                anchors.verticalCenter: parent.verticalCenter
                spacing: 4
                Text {
                    objectName: "hostInUse_" + index
                    anchors.verticalCenter: parent.verticalCenter
                    visible: modelData.inUse
                    text: AppIcons.checkCircle
                    font.family: AppIcons.fontFamily
                    font.pixelSize: 22
                    color: "#43a047"
                }
                ToolButton {
                    objectName: "hostMenu_" + index
                    visible: modelData.canModify
                    contentItem: Text {
                        text: AppIcons.glyph("more_vert")
                        font.family: AppIcons.fontFamily
                        font.pixelSize: 20
                        color: AppTheme.onSurface
                        horizontalAlignment: Text.AlignHCenter
                        verticalAlignment: Text.AlignVCenter
                    }
                    onClicked: menu.open()
                    Menu {
                        id: menu
                        objectName: "hostLineMenu_" + index
                        MenuItem {
                            text: page.texts.edit
                            onTriggered: controller.openEdit(modelData.url)
                        }
                        MenuItem {
                            id: deleteItem
                            text: page.texts["delete"]
                            enabled: modelData.canDelete
                            contentItem: Text {
                                text: deleteItem.text
                                color: "#e53935"
                                opacity: deleteItem.enabled ? 1 : 0.4
                                leftPadding: 8
                            }
                            onTriggered: controller.deleteWithToast(modelData.url)
                        }
                    }
                }
            }
        }
    }
}
