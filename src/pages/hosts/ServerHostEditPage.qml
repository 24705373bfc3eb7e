import QtQuick
import QtQuick.Controls
import Velorin

// Adds a connection line, or edits the one given by `url`.
PageScaffold {
    id: page
    objectName: "serverHostEditPage"
    property var model
    property string url
    readonly property var texts: controller.texts
    title: texts.title
    commandBarItems: [{ icon: page.url.length > 0 ? "check" : "add",
                        label: page.url.length > 0 ? texts.save : texts.add,
                        action: () => controller.submitHost(field.text, page.url) }]

    ServerHostsController {
        id: controller
        serverId: page.model ? String(page.model) : ""
    }

    ThemedTextField {
        id: field
        objectName: "hostEditField"
        x: 24
        y: 8
        width: Math.min(parent.width - 48, 560)
        text: page.url
        placeholderText: page.texts.hint
        inputMethodHints: Qt.ImhUrlCharactersOnly | Qt.ImhNoAutoUppercase
        color: AppTheme.onSurface
        onAccepted: controller.submitHost(text, page.url)
        onActiveFocusChanged: AppFlags.textFieldHasFocus = activeFocus
        Component.onCompleted: Qt.callLater(forceActiveFocus)
    }
}
