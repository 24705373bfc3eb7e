import QtQuick
import QtQuick.Controls
import Velorin

// When a song counts as long audio, and how long audio plays.
SettingsFrame {
    id: page
    objectName: "longAudioPage"
    property LongAudioController controller: LongAudioController {}
    readonly property var t: controller.texts
    title: t.title

    SettingsSection {
        title: page.t.condition
        Item {
            width: parent.width
            height: 52
            Row {
                anchors.left: parent.left
                anchors.leftMargin: 14
                anchors.right: parent.right
                anchors.rightMargin: 14
                anchors.verticalCenter: parent.verticalCenter
                spacing: 0
                Text {
                    id: before
                    anchors.verticalCenter: parent.verticalCenter
                    text: page.t.before
                    font.pixelSize: 16
                    color: AppTheme.onSurface
                }
                TextField {
                    id: durationField
                    objectName: "durationField"
                    anchors.verticalCenter: parent.verticalCenter
                    width: parent.width - before.width - after.width
                    horizontalAlignment: TextInput.AlignRight
                    placeholderText: page.t.hint
                    text: page.controller.initialDuration
                    validator: RegularExpressionValidator { regularExpression: /[0-9]*/ }
                    color: AppTheme.onSurface
                    placeholderTextColor: AppTheme.onSurfaceVariant
                    background: null
                    font.pixelSize: 16
                    onTextEdited: page.controller.editDuration(text)
                    onActiveFocusChanged: AppFlags.textFieldHasFocus = activeFocus
                }
                Text {
                    id: after
                    anchors.verticalCenter: parent.verticalCenter
                    text: page.t.after
                    font.pixelSize: 16
                    color: AppTheme.onSurface
                }
            }
        }
    }
    SettingsSection {
        SwitchTile {
            objectName: "excludeLongAudioTile"
            title: page.t.exclude
            checked: page.controller.excludeLongAudio
            onSwitched: on => page.controller.setExcludeLongAudio(on)
        }
        SwitchTile {
            objectName: "saveProgressTile"
            title: page.t.saveProgress
            checked: page.controller.saveProgress
            onSwitched: on => page.controller.setSaveProgress(on)
        }
        MenuTile {
            objectName: "rewindTile"
            title: page.t.rewind
            value: page.controller.rewindText
            options: page.controller.rewindOptions
            onChosen: seconds => page.controller.chooseRewind(seconds)
        }
    }
}
