import QtQuick
import QtQuick.Controls
import Velorin

// A full-width dialog button with rounded ends. With keyboard focus (or any focus in TV mode)
// it is drawn white with black text, so the focus shows on a TV screen; on the desktop its
// ring outlines it too.
AbstractButton {
    id: button
    property color fill: AppTheme.primary
    property color textColor: "white"
    // Drawn as focused whenever it has the focus, also after a click elsewhere: where Enter acts
    // on it (a dialog's buttons), its focus never hides.
    property bool focusAlwaysShown: false
    readonly property bool focusShown: visualFocus || (activeFocus && (focusAlwaysShown || AppFlags.tvMode || KeyboardFocus.shown))

    implicitHeight: 48
    focusPolicy: Qt.StrongFocus
    Keys.onReturnPressed: clicked()
    Keys.onEnterPressed: clicked()

    background: Rectangle {
        radius: 20
        color: button.focusShown ? "white" : button.fill
        opacity: button.enabled ? (button.down ? 0.8 : 1) : 0.5
    }
    contentItem: Text {
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
        font.pixelSize: 20
        color: button.focusShown ? "black" : button.textColor
        elide: Text.ElideRight
        textFormat: Text.PlainText
        text: button.text
    }
    FocusRing { radius: 20; inset: -1; active: button.activeFocus && !AppFlags.tvMode }
}
