import QtQuick
import QtQuick.Controls
import Velorin

// The outputs the player knows: this computer, then the renderers found on the LAN.
Popup {
    id: menu
    objectName: "outputDeviceMenu"
    // Entries of OutputDeviceMenuState.devices, and its title.
    property var devices: []
    property string title
    padding: 8
    width: 300
    // the keys come along, so Escape closes it
    focus: true
    background: Rectangle {
        radius: 8
        color: AppTheme.surface
        border.color: Qt.rgba(0.5, 0.5, 0.5, 0.25)
    }
    contentItem: Column {
        spacing: 2
        Text {
            objectName: "outputDeviceTitle"
            width: parent.width
            leftPadding: 8
            bottomPadding: 4
            text: menu.title
            textFormat: Text.PlainText
            font.pixelSize: 13
            font.bold: true
            color: AppTheme.onSurface
        }
        Repeater {
            model: menu.devices
            delegate: Item {
                objectName: "outputDevice_" + index
                width: menu.availableWidth
                height: Math.max(40, lines.implicitHeight + 12)
                // a renderer is listed greyed: it cannot be chosen
                enabled: modelData.selectable
                opacity: enabled ? 1 : 0.55
                Text {
                    id: kindIcon
                    anchors.left: parent.left
                    anchors.leftMargin: 8
                    anchors.verticalCenter: parent.verticalCenter
                    text: AppIcons.glyph(modelData.kind === "dlna" ? "cast" : "computer")
                    font.family: AppIcons.fontFamily
                    font.pixelSize: 20
                    color: AppTheme.onSurface
                }
                Column {
                    id: lines
                    anchors.left: kindIcon.right
                    anchors.leftMargin: 10
                    anchors.right: check.left
                    anchors.rightMargin: 6
                    anchors.verticalCenter: parent.verticalCenter
                    Text {
                        width: parent.width
                        text: modelData.name
                        textFormat: Text.PlainText
                        elide: Text.ElideRight
                        font.pixelSize: 13
                        color: AppTheme.onSurface
                    }
                    Text {
                        width: parent.width
                        visible: modelData.stateText !== ""
                        text: modelData.stateText
                        textFormat: Text.PlainText
                        // whole: it says why the row cannot be chosen
                        wrapMode: Text.WordWrap
                        font.pixelSize: 11
                        color: Qt.rgba(0.5, 0.5, 0.5, 1)
                    }
                }
                Text {
                    id: check
                    anchors.right: parent.right
                    anchors.rightMargin: 8
                    anchors.verticalCenter: parent.verticalCenter
                    visible: modelData.current
                    text: AppIcons.glyph("check")
                    font.family: AppIcons.fontFamily
                    font.pixelSize: 18
                    color: AppTheme.primary
                }
            }
        }
    }
}
