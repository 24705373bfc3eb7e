import QtQuick
import Velorin

// Counts 3, 2, 1 and closes the card layer with true, unless "Cancel" closes it without a result.
CardDialog {
    id: dialog
    objectName: "autoPlayCountdownDialog"
    title: AppTexts.autoPlay
    buttonText: AppTexts.cancel
    onButtonClicked: {
        countdown.stop()
        CardDialogLayer.hide()
    }

    AutoPlayCountdown {
        id: countdown
        onFinished: CardDialogLayer.hide(true)
    }
    // Closed some other way (backdrop, a newer dialog): no later tick may act.
    Connections {
        target: CardDialogLayer
        function onChanged() { if (!CardDialogLayer.open) countdown.stop() }
    }

    Text {
        objectName: "countdownText"
        width: parent.width
        topPadding: 16
        bottomPadding: 16
        horizontalAlignment: Text.AlignHCenter
        font.pixelSize: 50
        color: AppTheme.onSurface
        text: countdown.countdownSeconds
    }
}
