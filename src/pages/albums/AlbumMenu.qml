import QtQuick
import QtQuick.Controls
import Velorin

// A drop-down of menu entries { key, text, enabled, checked, icon }: a chosen entry is reported
// with its index, and the menu closes.
Menu {
    id: menu
    property var entries: []
    signal chosen(var entry)
    // The menu is never narrower than this, and always wide enough for its longest entry.
    property real minimumWidth: 340

    readonly property real longestEntry: {
        let widest = 0
        for (const entry of entries)
            widest = Math.max(widest, entryFont.advanceWidth(entry.text || ""))
        return widest
    }
    // beside the text: the icon, the check mark, their spacing and the paddings
    width: Math.max(minimumWidth, Math.ceil(longestEntry) + 56 + leftPadding + rightPadding + 40)
    background: Rectangle {
        implicitWidth: menu.minimumWidth
        FontMetrics {
            id: entryFont
            font.pixelSize: 14
        }
        radius: 6
        color: AppTheme.surface
        border.width: 1
        border.color: AppTheme.outlineVariant
    }

    Overlay.modal: Rectangle { color: Qt.rgba(0, 0, 0, 0.08) }

    Repeater {
        model: menu.entries
        delegate: MenuItem {
            id: item
            required property int index
            required property var modelData
            objectName: "albumMenuEntry_" + modelData.key
            enabled: modelData.enabled
            background: Rectangle {
                color: AppTheme.onSurface
                opacity: item.highlighted ? 0.08 : 0
            }
            contentItem: Row {
                spacing: 10
                opacity: item.enabled ? 1 : 0.45
                Text {
                    anchors.verticalCenter: parent.verticalCenter
                    visible: !!item.modelData.icon
                    font.family: AppIcons.fontFamily
                    font.pixelSize: 18
                    color: AppTheme.onSurface
                    text: item.modelData.icon ? AppIcons.glyph(item.modelData.icon) : ""
                }
                Text {
                    anchors.verticalCenter: parent.verticalCenter
                    width: item.availableWidth - 28 - (item.modelData.icon ? 28 : 0)
                    font.pixelSize: 14
                    elide: Text.ElideRight
                    color: AppTheme.onSurface
                    text: item.modelData.text
                }
                Text {
                    anchors.verticalCenter: parent.verticalCenter
                    font.family: AppIcons.fontFamily
                    font.pixelSize: 18
                    color: AppTheme.primary
                    text: item.modelData.checked ? AppIcons.glyph("check") : ""
                }
            }
            onTriggered: menu.chosen(Object.assign({ index: index }, modelData))
        }
    }
}
