import QtQuick
import Velorin

// Asks whether to stream over the mobile network although the setting forbids it.
// Answers through the popup layer: true (play) or false (do not play).
DialogPanel {
    id: prompt
    objectName: "mobileNetworkPrompt"
    showHandle: false

    header: Component {
        Text {
            horizontalAlignment: Text.AlignHCenter
            verticalAlignment: Text.AlignVCenter
            leftPadding: 16
            rightPadding: 16
            font.pixelSize: 16
            font.weight: Font.Bold
            color: AppTheme.onSurface
            elide: Text.ElideRight
            maximumLineCount: 1
            textFormat: Text.PlainText
            text: AppTexts.tips
        }
    }

    Column {
        anchors.fill: parent
        anchors.margins: 16
        spacing: 12

        Item {
            width: parent.width
            height: parent.height - 3 * (48 + parent.spacing)
            clip: true
            Text {
                width: parent.width
                font.pixelSize: 16
                lineHeight: 1.8
                color: AppTheme.onSurface
                wrapMode: Text.Wrap
                textFormat: Text.PlainText
                text: AppTexts.mobileStreamPrompt
            }
        }
        DialogButton {
            objectName: "liftButton"
            width: parent.width
            text: AppTexts.lift
            fill: "#FFFF5252"
            onClicked: {
                MobileStreamPermission.allowPermanently()
                PopupLayer.hide(true)
            }
        }
        DialogButton {
            objectName: "liftOnceButton"
            width: parent.width
            text: AppTexts.liftThisTimeOnly
            fill: AppTheme.primary
            textColor: AppTheme.onPrimary
            onClicked: PopupLayer.hide(true)
        }
        DialogButton {
            objectName: "cancelButton"
            width: parent.width
            text: AppTexts.cancel
            fill: AppTheme.dark ? "#3DFFFFFF" : Qt.rgba(0, 0, 0, 0.08)
            textColor: AppTheme.dark ? "white" : AppTheme.onSurface
            focus: true
            onClicked: PopupLayer.hide(false)
        }
    }
}
