import QtQuick
import Velorin

// The keys the main window and the player handle.
SettingsFrame {
    id: page
    objectName: "shortcutsPage"
    property ShortcutsController controller: ShortcutsController {}
    title: controller.texts.title

    component ShortcutRow: Column {
        required property var modelData
        width: parent ? parent.width : 0
        SettingsTile {
            width: parent.width
            title: modelData.action
            value: modelData.keys
            enabled: true
            hoverEnabled: false
        }
        TileNote {
            visible: !!modelData.note
            text: modelData.note || ""
        }
    }

    SettingsSection {
        objectName: "appShortcuts"
        title: page.controller.texts.app
        Repeater { model: page.controller.appShortcuts; delegate: ShortcutRow {} }
    }
    SettingsSection {
        title: page.controller.texts.home
        Repeater { model: page.controller.homeShortcuts; delegate: ShortcutRow {} }
    }
}
