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
        Repeater {
            model: page.controller.qualities
            delegate: SettingsTile {
                required property var modelData
                required property int index
                objectName: "qualityTile_" + index
                width: parent ? parent.width : 0
                title: modelData.label
                value: modelData.current ? "\u2713" : ""
                valueColor: AppTheme.primary
                onClicked: page.controller.chooseQuality(modelData.value)
            }
        }
    }
    SettingsSection {
        title: page.controller.texts.transcode
        Repeater {
            model: page.controller.formats
            delegate: Column {
                required property var modelData
                required property int index
                width: parent ? parent.width : 0
                SettingsTile {
                    objectName: "formatTile_" + modelData.label
                    width: parent.width
                    title: modelData.label
                    value: modelData.current ? "\u2713" : ""
                    valueColor: AppTheme.primary
                    onClicked: page.controller.chooseFormat(modelData.value)
                }
                TileNote {
                    visible: !!modelData.note
                    text: modelData.note || ""
                }
            }
        }
    }
}
