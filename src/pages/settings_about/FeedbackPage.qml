import QtQuick
import QtQuick.Controls
import Velorin

// The feedback type, a prepared mail and the issue tracker.
SettingsFrame {
    id: page
    objectName: "feedbackPage"
    property FeedbackController controller: FeedbackController {}
    readonly property var t: controller.texts
    title: t.title
    commandBarItems: controller.offersLatestLog
        ? [{ icon: "info", label: t.latestLog, objectName: "latestLogAction", action: () => controller.openLatestLog() }]
        : []

    SettingsSection {
        title: page.t.type
        // One row per type, built once: a choice replaces the list, and rows built again would
        // take the focus with them.
        Repeater {
            model: page.controller.types.length
            delegate: SettingsTile {
                required property int index
                readonly property var row: page.controller.types[index]
                objectName: "feedbackType_" + row.value
                width: parent ? parent.width : 0
                title: row.label
                value: row.selected ? "\u2713" : ""
                valueColor: AppTheme.primary
                onClicked: page.controller.selectType(row.value)
            }
        }
    }
    Column {
        width: parent.width
        spacing: 10
        Button {
            objectName: "sendMailButton"
            x: 16
            width: parent.width - 32
            text: page.t.mail
            onClicked: page.controller.sendFeedbackMail()
        }
        Button {
            objectName: "issueButton"
            x: 16
            width: parent.width - 32
            text: page.t.issue
            onClicked: page.controller.openIssues()
        }
    }
}
