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
        // One row per device, built once: a choice replaces the list, and rows built again would
        // take the focus with them.
        Repeater {
            model: page.controller.devices.length
            delegate: SettingsTile {
                required property int index
                readonly property var row: page.controller.devices[index]
                objectName: "device_" + index
                width: parent ? parent.width : 0
                title: row.name
                value: row.current ? "\u2713" : ""
                valueColor: AppTheme.primary
                onClicked: page.controller.chooseDevice(index)
            }
        }
    }
}
