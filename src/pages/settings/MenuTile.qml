import QtQuick
import QtQuick.Controls
import Velorin

// A settings row showing its current value; a tap opens a menu under it. `options`: objects
// { label, value, current, color? }; the current one is checked and cannot be chosen again.
SettingsTile {
    id: tile
    property var options: []
    property color swatch: "transparent"
    property bool showSwatch: false
    signal chosen(var value)
    width: parent ? parent.width : 400
    navigates: true
    onClicked: menu.popup(tile, tile.width - menu.width, tile.height)
    Rectangle {
        parent: tile
        visible: tile.showSwatch
        width: 20; height: 20; radius: 10
        color: tile.swatch
        border.color: AppTheme.outline
        anchors.right: parent.right
        anchors.rightMargin: 44
        anchors.verticalCenter: parent.verticalCenter
    }
    Menu {
        id: menu
        objectName: tile.objectName + "Menu"
        width: 260
        height: Math.min(implicitHeight, 420)
        background: Rectangle {
            implicitWidth: 260
            radius: 8
            color: AppTheme.surface
            border.color: AppTheme.outlineVariant
        }
        Repeater {
            model: tile.options
            delegate: MenuItem {
                id: item
                required property var modelData
                required property int index
                objectName: tile.objectName + "Option_" + index
                text: modelData.label
                enabled: !modelData.current
                // closed first: the choice can remake the options, and with them this item
                onTriggered: {
                    const value = modelData.value
                    menu.dismiss()
                    tile.chosen(value)
                }
                indicator: null
                contentItem: Row {
                    spacing: 8
                    Text {
                        width: 18
                        anchors.verticalCenter: parent.verticalCenter
                        text: item.modelData.current ? "\u2713" : ""
                        color: AppTheme.primary
                        font.pixelSize: 15
                    }
                    Rectangle {
                        visible: item.modelData.color !== undefined
                        anchors.verticalCenter: parent.verticalCenter
                        width: 18; height: 18; radius: 9
                        color: item.modelData.color !== undefined ? item.modelData.color : "transparent"
                    }
                    Text {
                        anchors.verticalCenter: parent.verticalCenter
                        text: item.modelData.label
                        textFormat: Text.PlainText
                        font.pixelSize: 14
                        color: AppTheme.onSurface
                        opacity: item.enabled ? 1 : 0.6
                    }
                }
            }
        }
    }
}
