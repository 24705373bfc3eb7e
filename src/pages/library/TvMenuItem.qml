import QtQuick
import QtQuick.Controls
import Velorin

// An entry of a TV side menu: white while focused, a dark veil while it is the shown one.
AbstractButton {
    id: item
    property bool selected: false
    implicitHeight: 52
    focusPolicy: Qt.StrongFocus
    Keys.onReturnPressed: clicked()
    Keys.onEnterPressed: clicked()
    Keys.onSelectPressed: clicked()
    background: Rectangle {
        objectName: item.objectName + "Background"
        radius: 10
        color: item.activeFocus ? "white" : item.selected ? Qt.rgba(0, 0, 0, 0.26) : "transparent"
    }
    contentItem: Text {
        leftPadding: 18
        rightPadding: 12
        verticalAlignment: Text.AlignVCenter
        text: item.text
        textFormat: Text.PlainText
        elide: Text.ElideRight
        font.pixelSize: 20
        color: item.activeFocus ? "black" : "white"
    }
}
