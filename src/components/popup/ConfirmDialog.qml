import QtQuick
import Velorin

// The yes/no dialog, centred in the popup layer. By default the confirm button hides the layer
// with true and the cancel button with no result, so the caller acts only on true.
DialogPanel {
    id: dialog
    objectName: "confirmDialog"
    property string title: AppTexts.tips
    // The text shown as the body, when no `body` component is given.
    property string message
    property Component body: null
    property string confirmText: AppTexts.confirm
    property string cancelText: AppTexts.cancel
    property bool showCancel: true
    property color confirmColor: AppTheme.primary
    property color confirmTextColor: "white"
    // False: the caller's handlers decide what closes the layer.
    property bool closesLayer: true

    // `byButton`: true for the Cancel button, false for the remote's Back key.
    signal confirm()
    signal cancel(bool byButton)

    floating: true
    showHandle: false
    panelHeight: landscape ? Math.max(300, windowHeight / 2) : NaN

    header: Component {
        Text {
            objectName: "confirmDialogTitle"
            horizontalAlignment: Text.AlignHCenter
            verticalAlignment: Text.AlignVCenter
            leftPadding: 16
            rightPadding: 16
            font.pixelSize: 16
            font.bold: true
            color: AppTheme.onSurface
            elide: Text.ElideRight
            maximumLineCount: 1
            textFormat: Text.PlainText
            text: dialog.title
        }
    }

    Connections {
        target: dialog
        function onConfirm() { if (dialog.closesLayer) PopupLayer.hide(true) }
        function onCancel() { if (dialog.closesLayer) PopupLayer.hide() }
    }

    // Enter acts on the focused button from the moment the dialog opens, however it was opened
    // (a click as well): the button shows its focus, ring and all, from then on.
    onActiveFocusChanged: if (activeFocus) KeyboardFocus.reveal()

    Keys.onPressed: event => {
        if (AppFlags.tvMode && event.key === Qt.Key_Back) {
            event.accepted = true
            dialog.cancel(false)
        }
    }

    Column {
        anchors.fill: parent
        anchors.margins: 16
        spacing: 12

        Item {
            width: parent.width
            height: parent.height - confirmButton.height - (cancelButton.visible ? cancelButton.height + parent.spacing : 0)
                    - parent.spacing
            clip: true
            Loader {
                width: parent.width
                sourceComponent: dialog.body ? dialog.body : messageText
            }
            Component {
                id: messageText
                Text {
                    objectName: "confirmDialogMessage"
                    font.pixelSize: 16
                    lineHeight: 1.8
                    color: AppTheme.onSurface
                    wrapMode: Text.Wrap
                    textFormat: Text.PlainText
                    text: dialog.message
                }
            }
        }

        DialogButton {
            id: confirmButton
            objectName: "confirmButton"
            width: parent.width
            text: dialog.confirmText
            fill: dialog.confirmColor
            textColor: dialog.confirmTextColor
            focusAlwaysShown: true
            focus: !dialog.showCancel
            onClicked: dialog.confirm()
        }
        DialogButton {
            id: cancelButton
            objectName: "cancelButton"
            width: parent.width
            visible: dialog.showCancel
            text: dialog.cancelText
            fill: AppTheme.dark ? "#3DFFFFFF" : Qt.rgba(0, 0, 0, 0.08)
            textColor: AppTheme.dark ? "white" : AppTheme.onSurface
            // the safe answer has the keys: Enter on a question about a delete keeps things as they are
            focusAlwaysShown: true
            focus: dialog.showCancel
            onClicked: dialog.cancel(true)
        }
    }
}
