import QtQuick
import QtQuick.Window
import Velorin

// The centred card of the small modal dialogs: a bold title at the top, the body, and one
// full-width button at the bottom.
FocusScope {
    id: card
    property string title
    property alias buttonText: button.text
    property alias buttonEnabled: button.enabled
    default property alias body: bodySlot.data
    signal buttonClicked()

    readonly property real windowWidth: Window.width > 0 ? Window.width : 1000
    width: Math.min(windowWidth - 32, 400)
    height: column.implicitHeight + 40

    Rectangle {
        anchors.fill: parent
        radius: 20
        color: AppTheme.surface
        border.color: AppTheme.outlineVariant
        border.width: 1
    }

    Column {
        id: column
        x: 20
        y: 20
        width: card.width - 40
        spacing: 0
        Text {
            objectName: "cardDialogTitle"
            width: parent.width
            font.pixelSize: 18
            font.bold: true
            color: AppTheme.onSurface
            elide: Text.ElideRight
            textFormat: Text.PlainText
            text: card.title
        }
        Item {
            id: bodySlot
            width: parent.width
            height: childrenRect.height
        }
        DialogButton {
            id: button
            objectName: "cardDialogButton"
            width: parent.width
            fill: AppTheme.primary
            textColor: AppTheme.onPrimary
            onClicked: card.buttonClicked()
        }
    }
}
