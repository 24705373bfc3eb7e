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
        Repeater {
            id: options
            model: page.controller.options
            delegate: Column {
                required property var modelData
                required property int index
                width: parent ? parent.width : 0
                SwitchTile {
                    objectName: "downloadOption_" + modelData.key
                    glyph: AppIcons.glyph(modelData.icon)
                    title: modelData.label
                    checked: modelData.on
                    onSwitched: on => page.controller.setOption(modelData.key, on)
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
            model: page.controller.qualities
            delegate: SettingsTile {
                required property var modelData
                required property int index
                objectName: "downloadQualityTile_" + index
                width: parent ? parent.width : 0
                title: modelData.label
                value: modelData.current ? "\u2713" : ""
                valueColor: AppTheme.primary
                onClicked: page.controller.chooseQuality(modelData.value)
            }
        }
    }
}
