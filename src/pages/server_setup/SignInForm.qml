import QtQuick
import QtQuick.Controls
import Velorin

// Page 1 of the sign-in page: the fields of the chosen kind, Direct Mode, Login and Reselect.
// Up and Down walk the controls in their order; Left goes back to the kinds unless a text
// field has the focus (there it moves the caret).
FocusScope {
    id: form
    property var controller
    readonly property var texts: controller.texts
    readonly property bool textFieldFocused: hostField.input.activeFocus || addressField.input.activeFocus
                                             || usernameField.input.activeFocus || passwordField.input.activeFocus
    readonly property var order: [hostField.input, addressField.input, usernameField.input, passwordField.input,
                                  directSwitch, loginButton, reselectButton]
    property int lastMoved: -1

    function focusFirst() {
        for (let i = 0; i < order.length; ++i)
            if (order[i].visible) { order[i].forceActiveFocus(); lastMoved = i; return }
    }
    function focusedIndex() {
        for (let i = 0; i < order.length; ++i)
            if (order[i].activeFocus) return i
        return lastMoved
    }
    function moveFocus(step) {
        let at = focusedIndex()
        if (at < 0) { focusFirst(); return }
        for (let i = at + step; i >= 0 && i < order.length; i += step)
            if (order[i].visible && order[i].enabled) { order[i].forceActiveFocus(); lastMoved = i; return }
    }

    Keys.onPressed: (event) => {
        const action = controller.formKey(event.key, textFieldFocused)
        if (action === 2) moveFocus(-1)
        else if (action === 3) moveFocus(1)
        event.accepted = action !== 0
    }
    Connections {
        target: form.controller
        // after the state has gone back: the form is out of reach while the result shows
        function onBackToIdle() { Qt.callLater(form.focusFirst) }
    }
    onVisibleChanged: if (visible) Qt.callLater(focusFirst)

    Flickable {
        anchors.fill: parent
        contentHeight: column.height + 48
        clip: true
        Column {
            id: column
            x: 24
            y: 24
            width: Math.min(parent.width - 48, 520)
            spacing: 6
            Text {
                text: form.texts.loginTitle
                color: AppTheme.onBackground
                font.pixelSize: 28
                font.bold: true
                bottomPadding: 8
            }
            FormField {
                id: hostField
                objectName: "hostField"
                visible: form.controller.showHostField
                label: form.texts.hostAddress
                placeholder: form.texts.hostHint
                error: form.controller.hostError
                onAccepted: (addressField.visible ? addressField : usernameField).input.forceActiveFocus()
            }
            FormField {
                id: addressField
                objectName: "addressField"
                visible: form.controller.showAddressField
                label: form.texts.addressOrId
                error: form.controller.addressError
                onAccepted: usernameField.input.forceActiveFocus()
            }
            FormField {
                id: usernameField
                objectName: "usernameField"
                label: form.texts.username
                error: form.controller.usernameError
                onAccepted: passwordField.input.forceActiveFocus()
            }
            FormField {
                id: passwordField
                objectName: "passwordField"
                label: form.texts.password
                secret: true
                error: form.controller.passwordError
                onAccepted: loginButton.clicked()
            }
            Row {
                spacing: 8
                height: 44
                Switch {
                    id: directSwitch
                    objectName: "directModeSwitch"
                    anchors.verticalCenter: parent.verticalCenter
                    checked: form.controller.directMode
                    onToggled: form.controller.directMode = checked
                    FocusRing { radius: height / 2 }
                }
                Text {
                    anchors.verticalCenter: parent.verticalCenter
                    text: form.texts.directMode
                    color: AppTheme.onBackground
                    font.pixelSize: 16
                }
                AbstractButton {
                    id: infoButton
                    objectName: "directModeInfo"
                    anchors.verticalCenter: parent.verticalCenter
                    width: 28
                    height: 28
                    focusPolicy: Qt.NoFocus
                    contentItem: Text {
                        text: AppIcons.info
                        font.family: AppIcons.fontFamily
                        font.pixelSize: 20
                        color: AppTheme.onSurfaceVariant
                        horizontalAlignment: Text.AlignHCenter
                        verticalAlignment: Text.AlignVCenter
                    }
                    ToolTip.timeout: 5000
                    ToolTip.text: form.texts.directModeInfo
                    onClicked: ToolTip.visible = true
                }
            }
            Item { width: 1; height: 8 }
            DialogButton {
                id: loginButton
                objectName: "loginButton"
                width: parent.width
                textColor: AppTheme.onPrimary
                text: form.controller.loginButtonText
                // the attempt's panel or dialog takes the keys (the address choice at once); the
                // form gets them back when the attempt goes back to it
                onClicked: form.controller.login(hostField.text, addressField.text, usernameField.text, passwordField.text)
            }
            DialogButton {
                id: reselectButton
                objectName: "reselectButton"
                width: parent.width
                fill: AppTheme.dark ? Qt.rgba(1, 1, 1, 0.1) : Qt.rgba(0.5, 0.5, 0.5, 0.2)
                textColor: AppTheme.dark ? "white" : AppTheme.onSurface
                text: form.texts.reselect
                onClicked: {
                    form.controller.selectServerType(-1)
                    form.forceActiveFocus()
                }
            }
        }
    }

    component FormField: Column {
        id: field
        property string label
        property string placeholder
        property string error
        property bool secret: false
        property alias text: input.text
        signal accepted()
        width: parent ? parent.width : 300
        spacing: 4
        property alias input: input
        Text {
            text: field.label
            color: AppTheme.onSurfaceVariant
            font.pixelSize: 14
        }
        ThemedTextField {
            id: input
            objectName: field.objectName + "Input"
            width: parent.width
            placeholderText: field.placeholder
            echoMode: field.secret ? TextInput.Password : TextInput.Normal
            passwordCharacter: "•"
            inputMethodHints: field.secret ? (Qt.ImhHiddenText | Qt.ImhSensitiveData | Qt.ImhNoPredictiveText)
                                           : Qt.ImhNoAutoUppercase
            color: AppTheme.onSurface
            onAccepted: field.accepted()
            onActiveFocusChanged: AppFlags.textFieldHasFocus = activeFocus
        }
        Text {
            objectName: field.objectName + "Error"
            visible: field.error.length > 0
            text: field.error
            color: AppTheme.error
            font.pixelSize: 13
        }
    }
}
