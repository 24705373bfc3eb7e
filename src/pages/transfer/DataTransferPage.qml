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
        id: flick
        anchors.fill: parent
        contentHeight: column.height + 40
        clip: true
        ScrollBar.vertical: ScrollBar {}

        // Scrolls as far as needed for the whole of `item` (a child of the column) to show.
        function reveal(item) {
            const bottom = column.y + item.y + item.height + 16
            if (item.visible && bottom > contentY + height)
                contentY = Math.max(0, bottom - height)
        }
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
                        subtitle: modelData.subtitle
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
            // How the receiving device lists this one, for its user to tell it among others.
            Text {
                objectName: "transferOwnDevice"
                visible: text.length > 0
                width: parent.width
                text: page.controller.ownDeviceText
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                font.pixelSize: 14
                color: AppTheme.onSurfaceVariant
            }
            // The digits the receiving screen must show too; nothing is sent before the
            // sending user says they match. They scroll into view when they appear, whatever
            // the window's height.
            Rectangle {
                id: verification
                objectName: "transferVerification"
                width: parent.width
                visible: page.controller.verificationDigits.length > 0
                onVisibleChanged: Qt.callLater(flick.reveal, verification)
                onYChanged: Qt.callLater(flick.reveal, verification)
                onHeightChanged: Qt.callLater(flick.reveal, verification)
                height: checkColumn.height + 32
                radius: 12
                color: AppTheme.surfaceVariant
                Column {
                    id: checkColumn
                    x: 16
                    y: 16
                    width: parent.width - 32
                    spacing: 12
                    Text {
                        objectName: "transferVerificationHint"
                        width: parent.width
                        text: page.controller.verificationText
                        textFormat: Text.PlainText
                        wrapMode: Text.Wrap
                        horizontalAlignment: Text.AlignHCenter
                        font.pixelSize: 16
                        color: AppTheme.onSurfaceVariant
                    }
                    Text {
                        objectName: "transferVerificationDigits"
                        width: parent.width
                        text: page.controller.verificationDigits
                        textFormat: Text.PlainText
                        horizontalAlignment: Text.AlignHCenter
                        font.pixelSize: 40
                        font.bold: true
                        font.letterSpacing: 4
                        color: AppTheme.onSurface
                    }
                    Row {
                        visible: page.controller.confirmShown
                        anchors.horizontalCenter: parent.horizontalCenter
                        spacing: 12
                        DialogButton {
                            objectName: "confirmDigits"
                            width: Math.min(200, (checkColumn.width - 12) / 2)
                            textColor: AppTheme.onPrimary
                            text: page.controller.confirmText
                            onClicked: page.controller.confirmDigits()
                        }
                        DialogButton {
                            objectName: "cancelDigits"
                            width: Math.min(200, (checkColumn.width - 12) / 2)
                            fill: AppTheme.dark ? "#3DFFFFFF" : Qt.rgba(0, 0, 0, 0.08)
                            textColor: AppTheme.dark ? "white" : AppTheme.onSurface
                            text: page.controller.cancelText
                            onClicked: page.controller.cancelDigits()
                        }
                    }
                }
            }
        }
    }
}
