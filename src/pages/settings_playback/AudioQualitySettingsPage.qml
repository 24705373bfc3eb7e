import QtQuick
import Velorin

// The quality songs stream in on Wi-Fi and the format the server transcodes to.
SettingsFrame {
    id: page
    objectName: "audioQualityPage"
    property AudioQualityController controller: AudioQualityController {}
    title: controller.texts.title
    decoration: AppPictures.tvDecoration("transcode")

    SettingsSection {
        title: page.controller.texts.wifi
        // One row per option, built once: a choice replaces the list, and rows built again would
        // take the focus with them.
        Repeater {
            model: page.controller.qualities.length
            delegate: SettingsTile {
                required property int index
                readonly property var row: page.controller.qualities[index]
                objectName: "qualityTile_" + index
                width: parent ? parent.width : 0
                title: row.label
                value: row.current ? "\u2713" : ""
                valueColor: AppTheme.primary
                onClicked: page.controller.chooseQuality(row.value)
            }
        }
    }
    SettingsSection {
        title: page.controller.texts.transcode
        Repeater {
            model: page.controller.formats.length
            delegate: Column {
                required property int index
                readonly property var row: page.controller.formats[index]
                width: parent ? parent.width : 0
                SettingsTile {
                    objectName: "formatTile_" + row.label
                    width: parent.width
                    title: row.label
                    value: row.current ? "\u2713" : ""
                    valueColor: AppTheme.primary
                    onClicked: page.controller.chooseFormat(row.value)
                }
                TileNote {
                    visible: !!row.note
                    text: row.note || ""
                }
            }
        }
    }
}
