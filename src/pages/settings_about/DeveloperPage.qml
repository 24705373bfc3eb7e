import QtQuick
import Velorin

// The log level of the next start, the log, and the local output device.
SettingsFrame {
    id: page
    objectName: "developerPage"
    property DeveloperController controller: DeveloperController {}
    readonly property var t: controller.texts
    title: t.title

    SettingsSection {
        MenuTile {
            objectName: "logLevelTile"
            title: page.t.logLevel
            value: page.controller.levelText
            options: page.controller.levelOptions
            onChosen: debug => page.controller.chooseLevel(debug)
        }
        SettingsTile {
            objectName: "logTile"
            width: parent.width
            title: page.t.log
            navigates: true
            onClicked: page.controller.openLog()
        }
    }
    SettingsSection {
        visible: page.controller.devices.length > 0
        title: page.t.device
        Repeater {
            model: page.controller.devices
            delegate: SettingsTile {
                required property var modelData
                objectName: "device_" + modelData.index
                width: parent ? parent.width : 0
                title: modelData.name
                value: modelData.current ? "\u2713" : ""
                valueColor: AppTheme.primary
                onClicked: page.controller.chooseDevice(modelData.index)
            }
        }
    }
}
