import QtQuick
import QtQuick.Controls
import Velorin

// Route "playlistsReorder": the sidebar's playlists, dragged by their handles into the order the
// user wants. The order is the controller's; this file turns pointer moves into its steps.
Item {
    id: page
    objectName: "playlistsReorderPage"
    property PlaylistsReorderController controller: PlaylistsReorderController {}
    readonly property PlaylistsReorderController reorderController: controller
    readonly property real rowHeight: 64
    property string draggedKey: ""

    // after the first frame
    Component.onCompleted: Qt.callLater(reorderController.start)

    PageScaffold {
        anchors.fill: parent
        title: reorderController.title
        commandBarItems: [{ objectName: "reorderInfo", icon: "info", label: "", action: () => reorderController.showTip() }]

        ListView {
            id: list
            objectName: "playlistsReorderList"
            anchors { fill: parent; leftMargin: 16; rightMargin: 16 }
            clip: true
            interactive: page.draggedKey === ""
            boundsBehavior: Flickable.StopAtBounds
            model: reorderController.entries
            ScrollBar.vertical: ScrollBar {}
            delegate: ReorderableRow {
                required property int index
                required property var modelData
                objectName: "reorderRow_" + index
                key: modelData.key
                width: list.width
                height: page.rowHeight
                isFirst: index === 0
                isLast: index === list.count - 1
                dragState: page.draggedKey === modelData.key ? "proxy" : "normal"
                Text {
                    objectName: "reorderName_" + index
                    anchors { fill: parent; leftMargin: 16; rightMargin: 16; topMargin: 12; bottomMargin: 12 }
                    verticalAlignment: Text.AlignVCenter
                    wrapMode: Text.Wrap
                    maximumLineCount: 2
                    elide: Text.ElideRight
                    textFormat: Text.PlainText
                    font.pixelSize: 15
                    color: AppTheme.onSurface
                    text: modelData.name
                }
            }
            footer: LoadMoreIndicator {}
        }

        // Drags start on a row's handle (its left 50 px); other presses go to the list.
        MouseArea {
            objectName: "reorderDragArea"
            anchors.fill: list
            preventStealing: true
            function keyAt(y) {
                const row = list.itemAt(8, y + list.contentY)
                return row && row.key !== undefined ? row.key : ""
            }
            onPressed: (mouse) => {
                const key = mouse.x < 50 ? keyAt(mouse.y) : ""
                if (key === "") {
                    mouse.accepted = false
                    return
                }
                page.draggedKey = key
            }
            onPositionChanged: (mouse) => {
                if (page.draggedKey === "")
                    return
                const target = keyAt(Math.max(0, Math.min(mouse.y, list.height - 1)))
                if (target !== "" && target !== page.draggedKey)
                    reorderController.reorder(page.draggedKey, target)
            }
            onReleased: {
                if (page.draggedKey !== "")
                    reorderController.finishReorder(page.draggedKey)
                page.draggedKey = ""
            }
            onCanceled: page.draggedKey = ""
        }
    }
}
