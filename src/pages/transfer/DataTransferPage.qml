import QtQuick
import QtQuick.Controls
import Velorin

// Both ends of a transfer: the sender switches on what to send, the receiver what to keep.
PageScaffold {
    id: page
    objectName: "dataTransferPage"
    property DataTransferController controller: DataTransferController {
        isSender: page.isSender
        targetUrl: page.targetUrl
        targetName: page.targetName
        data: page.data
    }
    property string targetUrl
    property string targetName
    property bool isSender: false
    property string data: "{}"
    title: page.controller.title

    Flickable {
        anchors.fill: parent
        contentHeight: column.height + 40
        clip: true
        Column {
            id: column
            x: 24
            y: 8
            width: parent.width - 48
            spacing: 16
            SettingsSection {
                visible: page.controller.showCustomApi
                SettingsTile {
                    objectName: "customApiTile"
                    width: parent.width
                    glyph: AppIcons.glyph("code")
                    title: page.controller.customApiText
                    onClicked: page.controller.includeCustomApi = !page.controller.includeCustomApi
                    Switch {
                        objectName: "customApiSwitch"
                        anchors.right: parent.right
                        anchors.rightMargin: 8
                        anchors.verticalCenter: parent.verticalCenter
                        checked: page.controller.includeCustomApi
                        onToggled: page.controller.includeCustomApi = checked
                    }
                }
            }
            SettingsSection {
                visible: page.controller.serverRows.length > 0
                title: page.controller.libraryListText
                Repeater {
                    model: page.controller.serverRows
                    delegate: SettingsTile {
                        objectName: "transferServer_" + index
                        width: parent.width
                        logo: modelData.logo
                        title: modelData.title
                        onClicked: page.controller.setServerSelected(modelData.id, !modelData.on)
                        Switch {
                            objectName: "transferServerSwitch_" + index
                            anchors.right: parent.right
                            anchors.rightMargin: 8
                            anchors.verticalCenter: parent.verticalCenter
                            checked: modelData.on
                            onToggled: page.controller.setServerSelected(modelData.id, checked)
                        }
                    }
                }
            }
            SettingsSection {
                SettingsTile {
                    objectName: "transferAction"
                    width: parent.width
                    enabled: page.controller.actionEnabled
                    title: page.controller.actionText
                    titleColor: AppTheme.primary
                    onClicked: page.controller.act()
                }
            }
            Text {
                objectName: "transferVerification"
                width: parent.width
                visible: text.length > 0
                text: page.controller.verificationText
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                horizontalAlignment: Text.AlignHCenter
                font.pixelSize: 18
                font.bold: true
                color: AppTheme.onSurface
            }
        }
    }
}
