import QtQuick
import Velorin

// "Delete File": the question for the songs, the "Also delete from server" tick where the
// server can delete songs, and "Confirm" in red.
ConfirmDialog {
    id: dialog
    objectName: "deleteLocalFilesDialog"
    property var songs: []
    property DeleteLocalFilesController controller: DeleteLocalFilesController { songs: dialog.songs }
    title: controller.title
    confirmText: controller.confirmText
    confirmColor: "#E53935"
    closesLayer: false
    focus: true
    onConfirm: controller.confirm()
    onCancel: PopupLayer.hide()
    Keys.onEscapePressed: PopupLayer.hide()

    body: Component {
        Column {
            width: parent ? parent.width : 0
            spacing: 12
            Text {
                objectName: "deleteLocalFilesQuestion"
                width: parent.width
                font.pixelSize: 16
                lineHeight: 1.5
                color: AppTheme.onSurface
                wrapMode: Text.Wrap
                textFormat: Text.PlainText
                text: dialog.controller.question
            }
            Item {
                objectName: "deleteOnServerRow"
                visible: dialog.controller.serverOptionShown
                width: parent.width
                height: 36
                // the keys reach the tick too
                activeFocusOnTab: true
                Keys.onPressed: (event) => {
                    event.accepted = TvKeys.isSelect(event.key) || event.key === Qt.Key_Space
                    if (event.accepted && !event.isAutoRepeat)
                        dialog.controller.toggleDeleteOnServer()
                }
                FocusRing { radius: 8 }
                Row {
                    anchors.verticalCenter: parent.verticalCenter
                    spacing: 8
                    Text {
                        objectName: "deleteOnServerBox"
                        anchors.verticalCenter: parent.verticalCenter
                        font.family: AppIcons.fontFamily
                        font.pixelSize: 22
                        color: AppTheme.primary
                        text: AppIcons.glyph(dialog.controller.deleteOnServer ? "check_box" : "check_box_outline_blank")
                    }
                    Text {
                        anchors.verticalCenter: parent.verticalCenter
                        font.pixelSize: 15
                        color: AppTheme.onSurface
                        text: dialog.controller.serverOptionText
                    }
                }
                MouseArea {
                    objectName: "deleteOnServerToggle"
                    anchors.fill: parent
                    onClicked: dialog.controller.toggleDeleteOnServer()
                }
            }
        }
    }
}
