import QtQuick
import Velorin

// One row of a drag-to-reorder list, drawn by its drag state: "normal", "placeholder" (the gap
// where the dragged row would land) or "proxy" (the row under the pointer). The handle on the
// left starts the drag; the list that owns the rows moves them.
Item {
    id: row
    objectName: "reorderableRow"
    property var key
    property bool isFirst: false
    property bool isLast: false
    property string dragState: "normal"
    default property alias content: body.data
    signal dragStarted()

    readonly property color rowColor: AppTheme.dark ? Qt.rgba(1, 1, 1, 0.08) : "white"
    implicitWidth: 400
    implicitHeight: 56

    Rectangle {
        objectName: "reorderableRowBackground"
        anchors.fill: parent
        visible: row.dragState !== "placeholder"
        color: row.dragState !== "proxy" ? row.rowColor : AppTheme.dark ? Qt.rgba(1, 1, 1, 0.14) : "#F2F2F2"
        border.width: 0
    }
    Rectangle {
        objectName: "reorderableRowTopLine"
        visible: row.dragState === "normal" && row.isFirst
        anchors { left: parent.left; right: parent.right; top: parent.top }
        height: 1
        color: AppTheme.outlineVariant
    }
    Rectangle {
        objectName: "reorderableRowBottomLine"
        visible: row.dragState === "normal" || (row.dragState === "placeholder" && !row.isLast)
        anchors { left: parent.left; right: parent.right; bottom: parent.bottom }
        height: 1
        color: AppTheme.outlineVariant
    }
    Item {
        anchors.fill: parent
        opacity: row.dragState === "placeholder" ? 0 : 1
        Rectangle {
            id: handle
            objectName: "reorderableRowHandle"
            x: 8
            anchors.verticalCenter: parent.verticalCenter
            width: 34
            height: 34
            radius: 6
            color: Qt.rgba(0, 0, 0, 0.04)
            Text {
                anchors.centerIn: parent
                font.family: AppIcons.fontFamily
                font.pixelSize: 18
                color: "#888888"
                text: AppIcons.glyph("reorder")
            }
            MouseArea {
                anchors.fill: parent
                cursorShape: Qt.SizeVerCursor
                onPressed: row.dragStarted()
            }
        }
        Item {
            id: body
            anchors { left: handle.right; leftMargin: 8; right: parent.right; top: parent.top; bottom: parent.bottom }
        }
    }
}
