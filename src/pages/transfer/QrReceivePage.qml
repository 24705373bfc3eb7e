import QtQuick
import QtQuick.Controls
import Velorin

// This instance as a receiver: its address as a QR code, its device name, and the consent
// layer over the code while a sender waits for an answer.
PageScaffold {
    id: page
    objectName: "qrReceivePage"
    property QrReceiveController controller: QrReceiveController {}
    title: page.controller.title

    Component.onCompleted: page.controller.start()
    Component.onDestruction: page.controller.dispose()

    Item {
        id: area
        anchors.fill: parent
        readonly property bool wide: width > height
        readonly property real paneWidth: wide ? width / 2 : width
        readonly property real paneHeight: wide ? height : height / 2
        readonly property bool large: wide ? height > 540 : width > 600

        Item {
            id: qrPane
            objectName: "qrPane"
            x: 0
            y: 0
            width: area.paneWidth
            height: area.paneHeight
            readonly property real side: Math.max(200, Math.min(width, height - 100) * 0.7)

            // While a sender is asked about, the prompt takes the card's place and the code
            // fades out under it: no text is drawn over the code, and the card grows to hold
            // the prompt in a small window.
            Rectangle {
                id: card
                objectName: "qrCard"
                readonly property bool asking: page.controller.consentShown
                anchors.horizontalCenter: parent.horizontalCenter
                y: Math.max(8, (qrPane.height - height - 90) / 2)
                width: asking ? Math.max(qrPane.side, Math.min(320, qrPane.width - 32)) : qrPane.side
                height: asking ? Math.max(qrPane.side, consentColumn.implicitHeight + 32) : qrPane.side
                radius: 16
                color: "white"
                border.color: Qt.rgba(0, 0, 0, 0.08)
                QrCode {
                    objectName: "receiveQrCode"
                    anchors.centerIn: parent
                    width: qrPane.side - 32
                    height: qrPane.side - 32
                    text: page.controller.address
                    opacity: card.asking ? 0 : 1
                    visible: opacity > 0
                    Behavior on opacity { NumberAnimation { duration: 200 } }
                }
                Text {
                    objectName: "receiveProblem"
                    visible: text.length > 0
                    anchors.centerIn: parent
                    width: parent.width - 40
                    text: page.controller.problemText
                    textFormat: Text.PlainText
                    wrapMode: Text.Wrap
                    horizontalAlignment: Text.AlignHCenter
                    font.pixelSize: 16
                    color: "#333333"
                }
                Rectangle {
                    id: consentLayer
                    objectName: "consentLayer"
                    // The pairing a press began on: the buttons answer for it alone.
                    property string pressedCode
                    anchors.fill: parent
                    radius: card.radius
                    color: Qt.rgba(0, 0, 0, 0.8)
                    opacity: page.controller.consentShown ? 1 : 0
                    visible: opacity > 0
                    Behavior on opacity { NumberAnimation { duration: 200 } }
                    Column {
                        id: consentColumn
                        anchors.centerIn: parent
                        width: parent.width - 24
                        spacing: 12
                        Text {
                            objectName: "consentText"
                            width: parent.width
                            text: page.controller.consentText
                            textFormat: Text.PlainText
                            wrapMode: Text.Wrap
                            horizontalAlignment: Text.AlignHCenter
                            color: "white"
                            font.pixelSize: 20
                        }
                        Text {
                            objectName: "consentCheck"
                            width: parent.width
                            text: page.controller.verificationText
                            textFormat: Text.PlainText
                            wrapMode: Text.Wrap
                            horizontalAlignment: Text.AlignHCenter
                            color: "white"
                            font.pixelSize: 15
                        }
                        Text {
                            objectName: "consentWaiting"
                            visible: text.length > 0
                            width: parent.width
                            text: page.controller.waitingText
                            textFormat: Text.PlainText
                            wrapMode: Text.Wrap
                            horizontalAlignment: Text.AlignHCenter
                            color: "white"
                            opacity: 0.8
                            font.pixelSize: 13
                        }
                        Row {
                            anchors.horizontalCenter: parent.horizontalCenter
                            spacing: 12
                            Button {
                                objectName: "acceptButton"
                                text: page.controller.acceptText
                                onPressed: consentLayer.pressedCode = page.controller.consentCode
                                onClicked: page.controller.accept(consentLayer.pressedCode)
                            }
                            Button {
                                objectName: "rejectButton"
                                text: page.controller.rejectText
                                onPressed: consentLayer.pressedCode = page.controller.consentCode
                                onClicked: page.controller.reject(consentLayer.pressedCode)
                            }
                        }
                    }
                }
            }
            AbstractButton {
                id: addressChip
                objectName: "addressChip"
                visible: page.controller.address.length > 0
                anchors.top: card.bottom
                anchors.topMargin: 16
                anchors.horizontalCenter: parent.horizontalCenter
                width: Math.min(chipRow.implicitWidth + 32, qrPane.width - 32)
                height: 36
                onClicked: page.controller.copyAddress()
                background: Rectangle {
                    radius: 18
                    color: AppTheme.surfaceVariant
                }
                contentItem: Row {
                    id: chipRow
                    leftPadding: 16
                    spacing: 8
                    Text {
                        objectName: "addressText"
                        anchors.verticalCenter: parent.verticalCenter
                        width: Math.min(implicitWidth, qrPane.width - 100)
                        elide: Text.ElideMiddle
                        text: page.controller.address
                        textFormat: Text.PlainText
                        color: AppTheme.onSurface
                        font.pixelSize: 14
                    }
                    Text {
                        anchors.verticalCenter: parent.verticalCenter
                        text: AppIcons.glyph("content_copy")
                        font.family: AppIcons.fontFamily
                        font.pixelSize: 18
                        color: AppTheme.onSurfaceVariant
                    }
                }
            }
            Text {
                objectName: "addressHint"
                visible: addressChip.visible
                anchors.top: addressChip.bottom
                anchors.topMargin: 8
                anchors.horizontalCenter: parent.horizontalCenter
                width: Math.min(implicitWidth, qrPane.width - 32)
                text: page.controller.addressHintText
                wrapMode: Text.Wrap
                horizontalAlignment: Text.AlignHCenter
                font.pixelSize: 13
                color: AppTheme.onSurfaceVariant
            }
        }

        Item {
            id: infoPane
            objectName: "infoPane"
            x: area.wide ? area.paneWidth : 0
            y: area.wide ? 0 : area.paneHeight
            width: area.paneWidth
            height: area.paneHeight
            Column {
                x: 24
                width: parent.width - 48
                y: area.wide ? Math.max(0, (parent.height - height) / 2) : 0
                spacing: 8
                Text {
                    objectName: "deviceName"
                    width: parent.width
                    text: page.controller.friendlyName
                    textFormat: Text.PlainText
                    font.bold: true
                    font.pixelSize: area.large ? 70 : 40
                    fontSizeMode: Text.HorizontalFit
                    minimumPixelSize: 20
                    color: AppTheme.onSurface
                }
                Text {
                    objectName: "deviceNameCaption"
                    width: parent.width
                    text: page.controller.deviceNameText
                    font.pixelSize: 20
                    color: AppTheme.onSurfaceVariant
                }
                Text {
                    objectName: "receiveHint"
                    width: parent.width
                    text: page.controller.hintText
                    wrapMode: Text.Wrap
                    font.pixelSize: 16
                    color: AppTheme.onSurfaceVariant
                }
                // Who else waits, and who was turned away: a sender that never got its turn
                // is not left unexplained.
                Text {
                    objectName: "receiveLine"
                    visible: text.length > 0
                    width: parent.width
                    topPadding: 8
                    text: page.controller.lineText
                    textFormat: Text.PlainText
                    wrapMode: Text.Wrap
                    font.pixelSize: 16
                    color: AppTheme.onSurface
                }
                Button {
                    objectName: "letTryAgain"
                    visible: page.controller.canLetTryAgain
                    text: page.controller.letTryAgainText
                    onClicked: page.controller.letTurnedAwayTryAgain()
                }
                // Which devices wait, by the name each gives itself and the address it asks
                // from: the person asks about the one they know, however many stand before it.
                ListView {
                    id: waitingList
                    objectName: "waitingDevices"
                    visible: count > 0
                    width: parent.width
                    height: Math.min(contentHeight, Math.max(44, infoPane.height - y - 16))
                    clip: true
                    interactive: contentHeight > height
                    model: page.controller.waitingDevices
                    ScrollBar.vertical: ScrollBar {}
                    delegate: Item {
                        objectName: "waitingDevice_" + index
                        width: waitingList.width
                        height: 44
                        Text {
                            anchors.left: parent.left
                            anchors.right: askButton.left
                            anchors.rightMargin: 8
                            anchors.verticalCenter: parent.verticalCenter
                            text: modelData.text
                            textFormat: Text.PlainText
                            elide: Text.ElideRight
                            font.pixelSize: 14
                            color: AppTheme.onSurface
                        }
                        Button {
                            id: askButton
                            objectName: "askNow_" + index
                            anchors.right: parent.right
                            anchors.rightMargin: 12
                            anchors.verticalCenter: parent.verticalCenter
                            enabled: page.controller.canAskNow
                            text: page.controller.askNowText
                            onClicked: page.controller.askNow(modelData.address)
                        }
                    }
                }
            }
        }
    }
}
