import QtQuick
import Velorin

// The latest version and its change notes; confirm opens the download page and leaves the
// dialog open (TV: the page's address as a QR code instead).
ConfirmDialog {
    id: dialog
    objectName: "updateDialog"
    readonly property var update: Shell.update
    title: update.dialogTitle
    confirmText: update.dialogConfirm
    closesLayer: false
    body: Component {
        Column {
            spacing: 5
            Text {
                text: dialog.update.dialogHeading
                font.pixelSize: 15
                font.bold: true
                color: AppTheme.onSurface
                textFormat: Text.PlainText
            }
            Repeater {
                model: dialog.update.dialogNotes
                delegate: Text {
                    required property string modelData
                    width: dialog.width - 32
                    text: "- " + modelData
                    wrapMode: Text.Wrap
                    font.pixelSize: 14
                    color: AppTheme.onSurface
                    textFormat: Text.PlainText
                }
            }
        }
    }
    onConfirm: {
        if (AppFlags.tvMode) {
            PopupLayer.hide()
            Shell.router.pushNamed("urlViewer", {}, { url: dialog.update.downloadPage })
        } else {
            dialog.update.openDownloadPage()
        }
    }
    onCancel: PopupLayer.hide()
}
