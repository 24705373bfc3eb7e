import QtQuick
import QtQuick.Controls
import Velorin

// Every stored server; the current one reads "Using". "Add" opens the sign-in page.
PageScaffold {
    id: page
    objectName: "libraryListPage"
    property alias controller: controller
    title: controller.title
    commandBarItems: [{ icon: "add", label: controller.addText, action: () => controller.add() }]

    LibraryListController {
        id: controller
        setup: Shell.serverSetup
    }

    Flickable {
        anchors.fill: parent
        contentHeight: column.height + 40
        clip: true
        Column {
            id: column
            x: 24
            y: 8
            width: parent.width - 48
            SettingsSection {
                Repeater {
                    model: controller.rows
                    delegate: SettingsTile {
                        objectName: "libraryRow_" + index
                        width: parent.width
                        logo: modelData.logo
                        title: modelData.title
                        // two servers of one kind differ by their address and user
                        subtitle: modelData.subtitle
                        value: modelData.using
                        valueColor: Qt.rgba(AppTheme.primary.r, AppTheme.primary.g, AppTheme.primary.b, 0.8)
                        navigates: true
                        onClicked: controller.open(modelData.id)
                    }
                }
            }
        }
    }
}
