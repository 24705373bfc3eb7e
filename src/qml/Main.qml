import QtQuick
import QtQuick.Controls
import Velorin

ApplicationWindow {
    id: window
    objectName: "mainWindow"
    width: 1000
    height: 600
    minimumWidth: 1000
    minimumHeight: 600
    visible: true
    title: "Velorin"
    color: AppTheme.background

    // The shell, sidebar and pages are placed inside this frame.
    Rectangle {
        id: frame
        objectName: "shellFrame"
        anchors.fill: parent
        anchors.margins: 0
        color: "transparent"
        border.color: Qt.rgba(0.5, 0.5, 0.5, 0.35)
        border.width: 1
    }

    // The app-wide layers above every page: panels, card dialogs, then toasts and the loading box.
    PopupLayerHost { z: 10 }
    CardDialogHost { z: 11 }
    ToastLayer { z: 12 }
}
