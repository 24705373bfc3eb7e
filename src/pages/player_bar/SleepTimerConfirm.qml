import QtQuick
import Velorin

// Asked from the song menu while a timer runs: cancel it?
ConfirmDialog {
    objectName: "sleepTimerConfirm"
    property PlaybackOptions options: PlaybackOptions {}
    message: PlayerTexts.isCounting
    confirmText: PlayerTexts.yes
    cancelText: PlayerTexts.no
    confirmColor: "red"
    closesLayer: false
    onConfirm: {
        PopupLayer.hide()
        options.cancelSleepTimer()
    }
    onCancel: PopupLayer.hide()
}
