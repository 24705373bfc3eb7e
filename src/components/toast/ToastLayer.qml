import QtQuick
import Velorin

// The app-wide layer above all pages for the three feedback channels of ToastCenter:
// notifications stacked at the top centre, the plain toast at the bottom, the modal loading box.
Item {
    id: layer
    objectName: "toastLayer"
    anchors.fill: parent

    // Notifications let input pass through: nothing here takes the mouse.
    Repeater {
        model: ToastCenter.notifications
        delegate: NotifyToast {
            required property int index
            required property int entryId
            required kind
            required message
            required closing
            objectName: "notifyToast"
            anchors.horizontalCenter: parent.horizontalCenter
            y: 100
            z: index
        }
    }

    PlainToast {
        objectName: "plainToast"
        x: (layer.width - width) / 2
        y: layer.height - 100 - height
        message: ToastCenter.plainToastMessage
        shown: ToastCenter.plainToastShown
    }

    Item {
        id: loading
        objectName: "loadingOverlay"
        anchors.fill: parent
        opacity: ToastCenter.loadingShown ? 1 : 0
        visible: opacity > 0
        Behavior on opacity { NumberAnimation { duration: 200 } }

        // A transparent mask that takes every click while the overlay is up.
        MouseArea {
            objectName: "loadingMask"
            anchors.fill: parent
            enabled: ToastCenter.loadingShown
            acceptedButtons: Qt.AllButtons
            hoverEnabled: true
            preventStealing: true
            onWheel: wheel => wheel.accepted = true
        }

        LoadingBox {
            objectName: "loadingBox"
            anchors.centerIn: parent
            message: ToastCenter.loadingMessage
            progress: ToastCenter.loadingProgress
        }
    }
}
