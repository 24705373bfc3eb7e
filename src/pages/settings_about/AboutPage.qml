import QtQuick
import Velorin

// Who the program is, its version and whether a newer one exists.
SettingsFrame {
    id: page
    objectName: "aboutPage"
    property AboutController controller: AboutController {}
    readonly property var t: controller.texts
    title: t.title
    decoration: AppPictures.tvDecoration("about")

    Column {
        width: parent.width
        spacing: 0
        Rectangle {
            anchors.horizontalCenter: parent.horizontalCenter
            width: 120; height: 120; radius: 30
            color: Qt.rgba(AppTheme.primary.r, AppTheme.primary.g, AppTheme.primary.b, 0.1)
            Image {
                objectName: "aboutAppMark"
                anchors.fill: parent
                source: AppPictures.appMark
                sourceSize.width: 120
                sourceSize.height: 120
            }
        }
        Item { width: 1; height: 20 }
        Text {
            anchors.horizontalCenter: parent.horizontalCenter
            text: "Velorin"
            font.pixelSize: 20
            font.bold: true
            color: AppTheme.onBackground
        }
        Item { width: 1; height: 10 }
        Text {
            anchors.horizontalCenter: parent.horizontalCenter
            text: page.t.slogan
            font.pixelSize: 14
            color: AppTheme.onBackground
        }
    }
    SettingsSection {
        SettingsTile {
            objectName: "currentVersionTile"
            width: parent.width
            title: page.t.currentVersion
            value: page.controller.version
            onClicked: page.controller.tapVersion()
        }
        SettingsTile {
            objectName: "checkUpdatesTile"
            width: parent.width
            title: page.t.checkUpdates
            value: page.controller.updateText
            onClicked: if (page.controller.canShowUpdate()) PopupLayer.show("UpdateDialog", {}, true)
        }
        SettingsTile {
            objectName: "developerTile"
            width: parent.width
            visible: page.controller.developerMode
            title: page.t.developer
            navigates: true
            onClicked: page.controller.openDeveloper()
        }
        SettingsTile {
            objectName: "feedbackTile"
            width: parent.width
            visible: !page.controller.tvMode
            title: page.t.feedback
            navigates: true
            onClicked: page.controller.openFeedback()
        }
        SettingsTile {
            objectName: "websiteTile"
            width: parent.width
            title: page.t.website
            navigates: true
            onClicked: page.controller.openWebsite()
        }
    }
}
