import QtQuick
import Velorin

// A trusted server presented another certificate and was refused: what happened, and the new
// certificate's fingerprint, selectable so it can be compared with the server's.
ConfirmDialog {
    id: notice
    objectName: "certificateChangedNotice"
    property string fingerprintLabel
    property string fingerprint
    showCancel: false
    // Tall enough for the message and the fingerprint together; the body scrolls in a smaller window.
    panelHeight: Math.min(windowHeight - 48, 380)
    body: Component {
        Flickable {
            // The loader's parent is the dialog's clipped body area.
            width: notice.width - 32
            height: parent && parent.parent ? parent.parent.height : 0
            contentHeight: column.implicitHeight
            clip: true
            boundsBehavior: Flickable.StopAtBounds
            Column {
                id: column
                width: parent.width
                spacing: 8
                Text {
                    objectName: "certificateChangedMessage"
                    width: parent.width
                    font.pixelSize: 15
                    lineHeight: 1.5
                    color: AppTheme.onSurface
                    wrapMode: Text.Wrap
                    textFormat: Text.PlainText
                    text: notice.message
                }
                Text {
                    width: parent.width
                    font.pixelSize: 14
                    font.bold: true
                    color: AppTheme.onSurface
                    wrapMode: Text.Wrap
                    textFormat: Text.PlainText
                    text: notice.fingerprintLabel
                }
                TextEdit {
                    objectName: "certificateChangedFingerprint"
                    width: parent.width
                    readOnly: true
                    selectByMouse: true
                    font.family: "monospace"
                    font.pixelSize: 13
                    color: AppTheme.onSurface
                    selectionColor: AppTheme.primary
                    wrapMode: TextEdit.WrapAnywhere
                    textFormat: TextEdit.PlainText
                    // Sixteen bytes a line, so a line never breaks inside a byte.
                    text: {
                        const bytes = notice.fingerprint.split(":")
                        const lines = []
                        for (let i = 0; i < bytes.length; i += 16)
                            lines.push(bytes.slice(i, i + 16).join(":"))
                        return lines.join("\n")
                    }
                }
            }
        }
    }
}
