import QtQuick
import QtQuick.Controls
import Velorin

// Lies over the sliding pages while an attempt is not idle: progress, the outcome, or the
// dialog the attempt waits on (address choice, one-time code, Plex server, a certificate to trust).
Rectangle {
    id: panel
    property var controller
    readonly property var texts: controller.texts
    readonly property string state_: controller.loginState
    color: AppTheme.background

    BusyIndicator {
        objectName: "loginSpinner"
        visible: panel.state_ === "loading"
        running: visible
        anchors.centerIn: parent
        anchors.verticalCenterOffset: -30
    }
    Column {
        objectName: "resultContent"
        anchors.centerIn: parent
        width: Math.min(panel.width - 48, 420)
        spacing: 12
        visible: panel.state_ === "loading" || panel.state_ === "success" || panel.state_ === "fail"
        Item { width: 1; height: panel.state_ === "loading" ? 60 : 0 }
        Text {
            objectName: "resultTitle"
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            text: panel.controller.resultTitle
            color: AppTheme.onBackground
            font.pixelSize: 24
            font.bold: true
        }
        Flickable {
            width: parent.width
            height: Math.min(resultText.implicitHeight, 90)
            contentHeight: resultText.implicitHeight
            clip: true
            visible: resultText.text.length > 0
            Text {
                id: resultText
                objectName: "resultText"
                width: parent.width
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.Wrap
                textFormat: Text.PlainText
                text: panel.controller.resultText
                color: AppTheme.onSurfaceVariant
                font.pixelSize: 16
            }
        }
        Text {
            objectName: "resultMark"
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            visible: text.length > 0
            text: panel.controller.resultMark
            font.family: AppIcons.fontFamily
            font.pixelSize: 72
            color: panel.state_ === "success" ? "#43a047" : "#e53935"
        }
        DialogButton {
            objectName: "resultButton"
            width: parent.width
            visible: text.length > 0
            textColor: AppTheme.onPrimary
            text: panel.controller.resultButton
            onClicked: panel.controller.confirmResult()
            // the outcome's one way on: Enter takes it, no click needed
            onVisibleChanged: if (visible) forceActiveFocus()
        }
    }

    // Address choice
    Column {
        objectName: "loginUrlDialog"
        visible: panel.state_ === "selectHost"
        anchors.centerIn: parent
        width: Math.min(panel.width - 48, 380)
        spacing: 12
        // each time on the first address, not on the one the keys were on last time
        onVisibleChanged: if (visible) { urlList.currentIndex = 0; urlList.forceActiveFocus() }
        DialogTitle { text: panel.texts.selectLoginUrl }
        ChoiceList {
            id: urlList
            rowHeight: 48
            model: panel.controller.candidateUrls
            delegate: ChoiceRow {
                objectName: "loginUrl_" + index
                width: urlList.width
                height: urlList.rowHeight
                focus: index === 0
                glyph: AppIcons.glyph(modelData.toLowerCase().startsWith("https:") ? "lock" : "lock_open")
                title: modelData
                chosen: index === panel.controller.chosenUrlIndex
                onClicked: panel.controller.chooseUrl(index)
                onAccepted: { panel.controller.chooseUrl(index); panel.controller.loginWithChosenUrl() }
            }
        }
        DialogButtons {
            okText: panel.texts.login
            okObjectName: "loginUrlLogin"
            onOk: panel.controller.loginWithChosenUrl()
        }
    }

    // One-time code
    Column {
        objectName: "verificationCodeDialog"
        visible: panel.state_ === "otp"
        anchors.centerIn: parent
        width: Math.min(panel.width - 48, 380)
        spacing: 12
        onVisibleChanged: if (visible) { codeField.text = ""; codeField.forceActiveFocus() }
        DialogTitle { text: panel.texts.enterCode }
        ThemedTextField {
            id: codeField
            objectName: "codeField"
            width: parent.width
            placeholderText: panel.texts.codeHint
            inputMethodHints: Qt.ImhDigitsOnly
            validator: RegularExpressionValidator { regularExpression: /[0-9]*/ }
            color: AppTheme.onSurface
            onTextEdited: panel.controller.setOtpCode(text)
            onAccepted: panel.controller.continueWithCode()
            onActiveFocusChanged: AppFlags.textFieldHasFocus = activeFocus
        }
        Text {
            width: parent.width
            wrapMode: Text.Wrap
            text: panel.texts.codeNote
            color: "grey"
            font.pixelSize: 12
        }
        DialogButtons {
            okText: panel.texts.continue
            okObjectName: "codeContinue"
            okEnabled: panel.controller.otpCanContinue
            onOk: panel.controller.continueWithCode()
        }
    }

    // A certificate of the server's own: trusted only when the user says so, before anything is sent
    Column {
        objectName: "certificateDialog"
        visible: panel.state_ === "untrustedCertificate"
        anchors.centerIn: parent
        width: Math.min(panel.width - 48, 460)
        spacing: 12
        DialogTitle { text: panel.texts.certificateTitle }
        Text {
            objectName: "certificateText"
            width: parent.width
            wrapMode: Text.Wrap
            textFormat: Text.PlainText
            text: panel.controller.certificateText
            color: AppTheme.onSurfaceVariant
            font.pixelSize: 14
        }
        Rectangle {
            width: parent.width
            height: certificateLines.implicitHeight + 24
            radius: 10
            color: AppTheme.dark ? Qt.rgba(1, 1, 1, 0.08) : Qt.rgba(0, 0, 0, 0.05)
            Column {
                id: certificateLines
                x: 12
                y: 12
                width: parent.width - 24
                spacing: 8
                Repeater {
                    model: panel.controller.certificateLines
                    delegate: Column {
                        width: certificateLines.width
                        spacing: 2
                        Text {
                            width: parent.width
                            text: modelData.label
                            color: AppTheme.onSurfaceVariant
                            font.pixelSize: 12
                        }
                        Text {
                            objectName: "certificateValue_" + index
                            width: parent.width
                            wrapMode: Text.WrapAnywhere
                            textFormat: Text.PlainText
                            text: modelData.value
                            color: AppTheme.onSurface
                            font.pixelSize: 13
                        }
                    }
                }
            }
        }
        DialogButtons {
            okText: panel.texts.trustAndLogin
            okObjectName: "certificateTrust"
            onOk: panel.controller.trustCertificate()
        }
    }

    // Plex server choice
    Column {
        objectName: "plexResourceDialog"
        visible: panel.state_ === "selectPlexServer"
        anchors.centerIn: parent
        width: Math.min(panel.width - 48, 380)
        spacing: 12
        DialogTitle { text: panel.texts.plexTitle }
        ChoiceList {
            id: plexList
            rowHeight: 58
            model: panel.controller.plexResources
            delegate: ChoiceRow {
                objectName: "plexResource_" + index
                width: plexList.width
                height: plexList.rowHeight
                logo: panel.controller.plexLogo
                title: modelData.name
                subtitle: modelData.product
                chosen: modelData.name === panel.controller.selectedPlexResource
                busy: chosen && panel.controller.plexBusy
                failed: chosen && panel.controller.plexFailed
                onClicked: panel.controller.choosePlexResource(modelData.name)
                onAccepted: { panel.controller.choosePlexResource(modelData.name); panel.controller.continueWithPlexServer() }
            }
        }
        DialogButtons {
            okText: panel.texts.continue
            okObjectName: "plexContinue"
            okEnabled: !panel.controller.plexBusy
            onOk: panel.controller.continueWithPlexServer()
        }
    }

    component DialogTitle: Text {
        width: parent.width
        horizontalAlignment: Text.AlignHCenter
        color: AppTheme.onBackground
        font.pixelSize: 22
        font.bold: true
    }
    component ChoiceList: ListView {
        property int rowHeight: 48
        width: parent.width
        height: Math.min(count * rowHeight, 300)
        clip: true
        keyNavigationEnabled: true
        Rectangle {
            z: -1
            anchors.fill: parent
            radius: 10
            color: AppTheme.dark ? Qt.rgba(1, 1, 1, 0.1) : Qt.rgba(0, 0, 0, 0.55)
        }
    }
    component ChoiceRow: AbstractButton {
        id: row
        property string glyph
        property url logo
        property string title
        property string subtitle
        property bool chosen
        property bool busy
        property bool failed
        // Enter on a row: this one, and on with it (a click or Space only marks it)
        signal accepted()
        focusPolicy: Qt.StrongFocus
        Keys.onReturnPressed: event => { if (!event.isAutoRepeat) accepted() }
        Keys.onEnterPressed: event => { if (!event.isAutoRepeat) accepted() }
        background: Rectangle {
            radius: 10
            color: row.activeFocus && row.visualFocus ? Qt.rgba(1, 1, 1, 0.25) : "transparent"
        }
        FocusRing { radius: 10 }
        contentItem: Item {
            Text {
                id: rowIcon
                visible: row.glyph.length > 0
                anchors.left: parent.left
                anchors.leftMargin: 12
                anchors.verticalCenter: parent.verticalCenter
                text: row.glyph
                font.family: AppIcons.fontFamily
                font.pixelSize: 20
                color: "white"
            }
            ServerKindMark {
                id: rowMark
                visible: shown
                anchors.left: parent.left
                anchors.leftMargin: 12
                anchors.verticalCenter: parent.verticalCenter
                size: 26
                logo: row.logo
            }
            Column {
                anchors.left: parent.left
                anchors.leftMargin: 48
                anchors.right: parent.right
                anchors.rightMargin: 40
                anchors.verticalCenter: parent.verticalCenter
                Text {
                    width: parent.width
                    text: row.title
                    textFormat: Text.PlainText
                    elide: Text.ElideMiddle
                    color: "white"
                    font.pixelSize: 15
                }
                Text {
                    width: parent.width
                    visible: row.subtitle.length > 0
                    text: row.subtitle
                    textFormat: Text.PlainText
                    elide: Text.ElideRight
                    color: Qt.rgba(1, 1, 1, 0.7)
                    font.pixelSize: 12
                }
            }
            BusyIndicator {
                visible: row.busy
                running: visible
                width: 24
                height: 24
                anchors.right: parent.right
                anchors.rightMargin: 10
                anchors.verticalCenter: parent.verticalCenter
            }
            Text {
                objectName: "rowMark"
                visible: row.chosen && !row.busy
                anchors.right: parent.right
                anchors.rightMargin: 12
                anchors.verticalCenter: parent.verticalCenter
                text: row.failed ? AppIcons.error : AppIcons.glyph("check")
                font.family: AppIcons.fontFamily
                font.pixelSize: 20
                color: row.failed ? "#e53935" : "white"
            }
        }
    }
    component DialogButtons: Row {
        id: buttons
        property string okText
        property string okObjectName
        property bool okEnabled: true
        signal ok()
        width: parent.width
        spacing: 12
        DialogButton {
            objectName: "dialogBack"
            width: (buttons.width - 12) / 2
            fill: Qt.rgba(0.5, 0.5, 0.5, 0.3)
            textColor: AppTheme.onSurface
            text: panel.texts.back
            onClicked: panel.controller.back()
        }
        DialogButton {
            objectName: buttons.okObjectName
            width: (buttons.width - 12) / 2
            enabled: buttons.okEnabled
            textColor: AppTheme.onPrimary
            text: buttons.okText
            onClicked: buttons.ok()
        }
    }
}
