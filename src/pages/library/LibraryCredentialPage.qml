import QtQuick
import QtQuick.Controls
import Velorin

// The alias page and the password page of one server: one field and Save.
PageScaffold {
    id: page
    property string id
    property string mode: "alias"
    property alias controller: controller
    title: controller.title
    commandBarItems: [{ icon: "check", label: controller.saveText, action: () => controller.save(field.text) }]

    LibraryCredentialController {
        id: controller
        mode: page.mode
        serverId: page.id
    }

    Column {
        x: 24
        y: 8
        width: Math.min(parent.width - 48, 560)
        spacing: 8
        ThemedTextField {
            id: field
            objectName: "credentialField"
            width: parent.width
            placeholderText: controller.placeholder
            text: controller.initialText
            echoMode: page.mode === "password" ? TextInput.Password : TextInput.Normal
            passwordCharacter: "•"
            inputMethodHints: page.mode === "password" ? (Qt.ImhHiddenText | Qt.ImhSensitiveData | Qt.ImhNoPredictiveText)
                                                        : Qt.ImhNone
            enabled: !controller.busy
            color: AppTheme.onSurface
            onAccepted: controller.save(text)
            onActiveFocusChanged: AppFlags.textFieldHasFocus = activeFocus
            Component.onCompleted: Qt.callLater(forceActiveFocus)
        }
        Text {
            visible: text.length > 0
            text: controller.note
            color: AppTheme.onSurfaceVariant
            font.pixelSize: 12
        }
    }
}
