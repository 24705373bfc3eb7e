import QtQuick
import QtQuick.Controls
import Velorin

// Reads a QR code and opens the send page for the address in it. Without a camera the
// picture comes from a file the user picks.
PageScaffold {
    id: page
    objectName: "qrScanPage"
    property QrScanController controller: QrScanController {}
    title: page.controller.title

    Component.onCompleted: page.controller.start()
    Component.onDestruction: page.controller.stop()

    Rectangle {
        anchors.fill: parent
        color: "black"
        clip: true

        Image {
            objectName: "scanPicture"
            anchors.fill: parent
            visible: source.toString().length > 0
            source: page.controller.pictureUrl
            fillMode: Image.PreserveAspectCrop
            asynchronous: true
        }

        Column {
            objectName: "scannerErrorView"
            visible: page.controller.hasError
            anchors.centerIn: parent
            anchors.verticalCenterOffset: -50
            width: parent.width - 48
            spacing: 10
            Text {
                anchors.horizontalCenter: parent.horizontalCenter
                text: AppIcons.glyph("error")
                font.family: AppIcons.fontFamily
                font.pixelSize: 48
                color: "white"
            }
            Text {
                objectName: "scannerErrorMessage"
                width: parent.width
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.Wrap
                text: page.controller.errorMessage
                color: "white"
                font.pixelSize: 16
            }
            Text {
                width: parent.width
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.Wrap
                text: page.controller.errorDetail
                textFormat: Text.PlainText
                color: "white"
                font.pixelSize: 13
            }
        }

        Column {
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.bottom: parent.bottom
            Rectangle {
                width: parent.width
                height: 44
                color: Qt.rgba(0, 0, 0, 0.4)
                Text {
                    objectName: "scanResultText"
                    anchors.fill: parent
                    anchors.leftMargin: 16
                    anchors.rightMargin: 16
                    verticalAlignment: Text.AlignVCenter
                    elide: Text.ElideMiddle
                    text: page.controller.resultText
                    textFormat: Text.PlainText
                    color: "white"
                    font.pixelSize: 15
                }
            }
            Rectangle {
                width: parent.width
                height: 64 + 16
                color: Qt.rgba(0, 0, 0, 0.4)
                Row {
                    anchors.left: parent.left
                    anchors.leftMargin: 16
                    anchors.top: parent.top
                    anchors.topMargin: 12
                    spacing: 16
                    ToolButton {
                        objectName: "torchButton"
                        visible: page.controller.torch >= 0
                        enabled: page.controller.torch > 0
                        contentItem: Text {
                            text: AppIcons.glyph(page.controller.torch === 1 ? "flash_auto"
                                                : page.controller.torch === 3 ? "flash_on" : "flash_off")
                            font.family: AppIcons.fontFamily
                            font.pixelSize: 32
                            color: page.controller.torch > 0 ? "white" : "grey"
                        }
                        onClicked: page.controller.toggleTorch()
                    }
                    ToolButton {
                        objectName: "cameraSwitchButton"
                        visible: page.controller.showCameraSwitch
                        contentItem: Text {
                            text: AppIcons.glyph(page.controller.frontCamera ? "camera_front" : "camera_rear")
                            font.family: AppIcons.fontFamily
                            font.pixelSize: 32
                            color: "white"
                        }
                        onClicked: page.controller.switchCamera()
                    }
                }
                Row {
                    anchors.right: parent.right
                    anchors.rightMargin: 16
                    anchors.top: parent.top
                    anchors.topMargin: 12
                    spacing: 12
                    Button {
                        objectName: "pickPictureButton"
                        visible: page.controller.canPickPicture
                        text: page.controller.pickText
                        icon.name: ""
                        onClicked: page.controller.pickPicture()
                    }
                    Button {
                        objectName: "openButton"
                        enabled: page.controller.canOpen
                        text: page.controller.openText
                        onClicked: page.controller.open()
                    }
                }
            }
        }
    }
}
