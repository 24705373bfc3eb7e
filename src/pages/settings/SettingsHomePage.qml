import QtQuick
import Velorin

// The root of the settings pages.
PageScaffold {
    id: page
    objectName: "settingsHomePage"
    property SettingsHomeController controller: SettingsHomeController {}
    title: controller.texts.title
    SettingsHomeBody {
        anchors.fill: parent
        controller: page.controller
    }
}
