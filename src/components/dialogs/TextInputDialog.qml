import QtQuick
import QtQuick.Controls
import Velorin

// Asks for one line of text; "Confirm" and Enter close the card layer with it as typed. An
// empty field takes neither; a text of spaces only says why it is not taken.
CardDialog {
    id: dialog
    objectName: "textInputDialog"
    property string hint
    property string initialText
    readonly property bool blank: field.text.length > 0 && field.text.trim().length === 0
    buttonText: AppTexts.confirm
    buttonEnabled: field.text.length > 0 && !blank
    onButtonClicked: submitTextInput()

    function submitTextInput() {
        if (field.text.length > 0 && !blank)
            CardDialogLayer.hide(field.text)
    }

    TextField {
        id: field
        objectName: "textInputField"
        y: 16
        width: parent.width
        height: 44
        bottomPadding: 8
        focus: true
        placeholderText: dialog.hint
        text: dialog.initialText
        font.pixelSize: 16
        color: AppTheme.onSurface
        placeholderTextColor: AppTheme.onSurfaceVariant
        background: Rectangle {
            color: "transparent"
            Rectangle {
                anchors { left: parent.left; right: parent.right; bottom: parent.bottom }
                height: field.activeFocus ? 2 : 1
                color: field.activeFocus ? AppTheme.primary : AppTheme.outline
            }
        }
        onAccepted: dialog.submitTextInput()
        // The window's shortcuts stay off while typing; a closed dialog may keep its focus until
        // it goes, so a hidden field counts as not typing.
        readonly property bool typing: activeFocus && visible
        onTypingChanged: AppFlags.textFieldHasFocus = typing
        Component.onDestruction: if (typing) AppFlags.textFieldHasFocus = false
    }
    Text {
        objectName: "textInputRefusal"
        y: 64
        width: parent.width
        visible: dialog.blank
        font.pixelSize: 13
        color: AppTheme.error
        elide: Text.ElideRight
        textFormat: Text.PlainText
        text: AppTexts.blankTextRefused
    }
    Item { width: 1; height: dialog.blank ? 90 : 76 }
}
