import QtQuick
import QtQuick.Controls
import Velorin

// A settings row of a label, a 10-pixel gap and a borderless one-line field. `edited` follows
// every change; `committed` comes when the field is left or Enter is pressed.
FocusScope {
    id: tile
    property string label
    property alias text: field.text
    property alias placeholder: field.placeholderText
    property bool masked: false
    property alias field: field
    signal edited(string text)
    signal committed(string text)
    width: parent ? parent.width : 400
    height: 52
    Keys.onReturnPressed: field.forceActiveFocus()
    Keys.onEnterPressed: field.forceActiveFocus()
    Rectangle {
        anchors.fill: parent
        radius: 10
        color: tile.activeFocus && !field.activeFocus ? Qt.rgba(0.5, 0.5, 0.5, 0.3) : "transparent"
    }
    FocusRing { radius: 10 }
    Text {
        id: caption
        anchors.left: parent.left
        anchors.leftMargin: 14
        anchors.verticalCenter: parent.verticalCenter
        text: tile.label
        textFormat: Text.PlainText
        font.pixelSize: 16
        color: AppTheme.onSurface
    }
    TextField {
        id: field
        objectName: tile.objectName + "Field"
        anchors.left: caption.right
        anchors.leftMargin: 10
        anchors.right: parent.right
        anchors.rightMargin: 14
        anchors.verticalCenter: parent.verticalCenter
        horizontalAlignment: TextInput.AlignRight
        echoMode: tile.masked ? TextInput.Password : TextInput.Normal
        color: AppTheme.onSurface
        placeholderTextColor: AppTheme.onSurfaceVariant
        background: null
        font.pixelSize: 15
        selectByMouse: true
        onTextEdited: tile.edited(text)
        onEditingFinished: tile.committed(text)
        onActiveFocusChanged: AppFlags.textFieldHasFocus = activeFocus
    }
}
