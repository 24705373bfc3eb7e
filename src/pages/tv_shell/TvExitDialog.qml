import QtQuick
import Velorin

// The TV layout's exit confirmation: "exit" for the confirm button, "background" for the
// cancel button; Back and every other way out close it without an answer.
ConfirmDialog {
    id: dialog
    objectName: "tvExitDialog"
    confirmColor: "#e53935"
    confirmTextColor: "white"
    closesLayer: false
    onConfirm: PopupLayer.hide("exit")
    onCancel: (byButton) => byButton ? PopupLayer.hide("background") : PopupLayer.hide()

    // Up and Down move between the two buttons; Select presses the focused one.
    Keys.onPressed: (event) => {
        const focused = Window.activeFocusItem
        if (event.accepted || !focused)
            return
        if (event.key === Qt.Key_Up || event.key === Qt.Key_Down) {
            const next = focused.nextItemInFocusChain(event.key === Qt.Key_Down)
            for (let p = next; p; p = p.parent) {
                if (p === dialog) {
                    next.forceActiveFocus()
                    break
                }
            }
            event.accepted = true
        } else if (event.key === Qt.Key_Select && focused.clicked) {
            focused.clicked()
            event.accepted = true
        } else if (TvKeys.isBack(event.key)) {
            dialog.cancel(false)
            event.accepted = true
        }
    }
}
