import QtQuick
import QtQuick.Controls
import Velorin

// A settings row with a switch at its end; the whole row toggles it.
SettingsTile {
    id: tile
    // `checked` is the button's own; the switch only mirrors it
    signal switched(bool on)
    width: parent ? parent.width : 400
    onClicked: tile.switched(!tile.checked)
    Switch {
        objectName: tile.objectName + "Switch"
        parent: tile
        anchors.right: parent.right
        anchors.rightMargin: 10
        anchors.verticalCenter: parent.verticalCenter
        checked: tile.checked
        enabled: tile.enabled
        focusPolicy: Qt.NoFocus
        onToggled: tile.switched(checked)
    }
}
