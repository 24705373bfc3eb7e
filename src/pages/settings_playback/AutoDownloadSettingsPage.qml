import QtQuick
import Velorin

// The lists downloaded by themselves after start-up, and their quality.
SettingsFrame {
    id: page
    objectName: "autoDownloadPage"
    property AutoDownloadController controller: AutoDownloadController {}
    title: controller.texts.title
    decoration: AppPictures.tvDecoration("auto_download")

    SettingsSection {
        title: page.controller.texts.playlist
        // One row per option, built once: a choice replaces the list, and rows built again would
        // take the focus with them.
        Repeater {
            id: options
            model: page.controller.options.length
            delegate: Column {
                required property int index
                readonly property var row: page.controller.options[index]
                width: parent ? parent.width : 0
                SwitchTile {
                    objectName: "downloadOption_" + row.key
                    glyph: AppIcons.glyph(row.icon)
                    title: row.label
                    checked: row.on
                    onSwitched: on => page.controller.setOption(row.key, on)
                }
                TileNote {
                    objectName: visible ? "autoDownloadNote" : ""
                    visible: index === options.count - 1
                    text: page.controller.texts.note
                }
            }
        }
    }
    SettingsSection {
        title: page.controller.texts.quality
        Repeater {
            model: page.controller.qualities.length
            delegate: SettingsTile {
                required property int index
                readonly property var row: page.controller.qualities[index]
                objectName: "downloadQualityTile_" + index
                width: parent ? parent.width : 0
                title: row.label
                value: row.current ? "\u2713" : ""
                valueColor: AppTheme.primary
                onClicked: page.controller.chooseQuality(row.value)
            }
        }
    }
}
