import QtQuick
import Velorin

// The strip of index letters beside a long alphabetical list, driven by dragging over it.
// `select` reports the letter under the pointer with its cell's centre in the coordinates of
// `reportIn` (the box the page places the bubble in); `end` follows the release.
Item {
    id: bar
    objectName: "alphabetIndexBar"
    property var letters: []
    property Item reportIn: parent
    readonly property alias selectedIndex: state.selectedIndex
    signal select(int index, point centre)
    signal end()

    implicitWidth: 20
    implicitHeight: column.height

    AlphabetIndexState {
        id: state
        count: bar.letters.length
        cellHeight: 18
        onSelect: (index, centre) => bar.select(index, centre)
        onEnded: bar.end()
    }

    Column {
        id: column
        anchors.horizontalCenter: parent.horizontalCenter
        Repeater {
            model: bar.letters
            Rectangle {
                required property int index
                required property var modelData
                objectName: "alphabetIndexCell"
                width: 18
                height: 18
                radius: 9
                color: index === state.selectedIndex ? AppTheme.primary : "transparent"
                Text {
                    anchors.centerIn: parent
                    font.pixelSize: 11
                    textFormat: Text.PlainText
                    color: index === state.selectedIndex ? "white" : AppTheme.onSurface
                    text: modelData
                }
            }
        }
    }

    MouseArea {
        objectName: "alphabetIndexDragArea"
        anchors.fill: column
        preventStealing: true
        function origin() {
            return bar.reportIn ? column.mapToItem(bar.reportIn, 0, 0) : Qt.point(0, 0)
        }
        onPressed: (mouse) => state.dragTo(mouse.y, origin())
        onPositionChanged: (mouse) => { if (pressed) state.dragTo(mouse.y, origin()) }
        onReleased: state.endDrag()
        onCanceled: state.endDrag()
    }
}
