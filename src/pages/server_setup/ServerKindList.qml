import QtQuick
import QtQuick.Controls
import Velorin

// Page 0 of the sign-in page: one entry per server kind, then "Add by QR Code".
FocusScope {
    id: list
    property var controller

    Flickable {
        anchors.fill: parent
        contentHeight: column.height + 40
        clip: true
        Column {
            id: column
            x: 24
            y: 24
            width: parent.width - 48
            spacing: 8
            Text {
                text: list.controller.texts.connectTo
                color: AppTheme.onBackground
                font.pixelSize: 28
                font.bold: true
            }
            Rectangle {
                width: parent.width
                height: kinds.height
                radius: 10
                color: AppTheme.surfaceVariant
                Column {
                    id: kinds
                    width: parent.width
                    Repeater {
                        model: list.controller.kinds
                        delegate: KindEntry {
                            width: kinds.width
                            objectName: "kindEntry_" + modelData.name
                            focus: index === 0
                            text: modelData.name
                            letter: modelData.letter
                            fill: modelData.color
                            onClicked: list.controller.selectServerType(modelData.kind)
                        }
                    }
                }
            }
            Text {
                topPadding: 12
                text: list.controller.texts.or
                color: AppTheme.onSurfaceVariant
                font.pixelSize: 14
            }
            Rectangle {
                width: parent.width
                height: qrEntry.height
                radius: 10
                color: AppTheme.surfaceVariant
                KindEntry {
                    id: qrEntry
                    objectName: "addByQrCode"
                    width: parent.width
                    text: list.controller.texts.addByQrCode
                    glyph: AppIcons.glyph("qr_code")
                    onClicked: list.controller.openQrCodeServices()
                }
            }
        }
    }

    component KindEntry: AbstractButton {
        id: entry
        property string letter
        property color fill
        property string glyph
        implicitHeight: 52
        hoverEnabled: true
        focusPolicy: Qt.StrongFocus
        Keys.onReturnPressed: clicked()
        Keys.onEnterPressed: clicked()
        background: Rectangle {
            radius: 10
            color: entry.activeFocus && entry.visualFocus ? "white"
                 : entry.hovered ? Qt.rgba(0.5, 0.5, 0.5, 0.15) : "transparent"
        }
        contentItem: Row {
            spacing: 14
            leftPadding: 14
            Item {
                width: 30
                height: 30
                anchors.verticalCenter: parent.verticalCenter
                ServerKindMark {
                    visible: entry.letter.length > 0
                    size: 30
                    letter: entry.letter
                    fill: entry.fill
                }
                Text {
                    visible: entry.glyph.length > 0
                    anchors.centerIn: parent
                    text: entry.glyph
                    font.family: AppIcons.fontFamily
                    font.pixelSize: 26
                    color: AppTheme.onSurface
                }
            }
            Text {
                anchors.verticalCenter: parent.verticalCenter
                text: entry.text
                font.pixelSize: 17
                color: entry.activeFocus && entry.visualFocus ? "black" : AppTheme.onSurface
            }
        }
        Text {
            anchors.right: parent.right
            anchors.rightMargin: 12
            anchors.verticalCenter: parent.verticalCenter
            text: AppIcons.glyph("chevron_right")
            font.family: AppIcons.fontFamily
            font.pixelSize: 22
            color: AppTheme.onSurfaceVariant
        }
    }
}
