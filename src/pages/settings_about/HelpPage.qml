import QtQuick
import Velorin

// Device transfer, the maker's guides and the shortcuts.
SettingsFrame {
    id: page
    objectName: "helpPage"
    property HelpController controller: HelpController {}
    readonly property var t: controller.texts
    title: t.title
    decoration: AppPictures.tvDecoration("help")

    SettingsSection {
        visible: page.controller.canSyncData
        SettingsTile {
            objectName: "syncDataTile"
            width: parent.width
            title: page.t.syncData
            subtitle: page.t.syncDataHint
            navigates: true
            onClicked: page.controller.openSyncData()
        }
    }
    SettingsSection {
        SettingsTile {
            objectName: "guideTile"
            width: parent.width
            title: page.t.guide
            navigates: true
            onClicked: page.controller.openGuide()
        }
        SettingsTile {
            objectName: "faqTile"
            width: parent.width
            title: page.t.faq
            navigates: true
            onClicked: page.controller.openFaq()
        }
        SettingsTile {
            objectName: "shortcutsTile"
            width: parent.width
            visible: !page.controller.tvMode
            title: page.t.shortcuts
            navigates: true
            onClicked: page.controller.openShortcuts()
        }
    }
}
