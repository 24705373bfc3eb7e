import QtQuick
import QtQuick.Controls
import Velorin

// An address as a QR code on a white card, and a chip that copies it.
PageScaffold {
    id: page
    objectName: "urlViewerPage"
    property string url
    title: controller.title

    UrlViewerController {
        id: controller
        url: page.url
    }

    Item {
        id: area
        anchors.fill: parent
        readonly property real side: Math.max(200, Math.min(width, height - 80) * 0.7)
        Rectangle {
            id: card
            anchors.horizontalCenter: parent.horizontalCenter
            y: Math.max(8, (area.height - height - 70) / 2)
            width: area.side
            height: area.side
            radius: 16
            color: "white"
            border.color: Qt.rgba(0, 0, 0, 0.08)
            QrCode {
                objectName: "urlQrCode"
                anchors.fill: parent
                anchors.margins: 8
                text: controller.shownUrl
            }
        }
        AbstractButton {
            objectName: "urlChip"
            anchors.top: card.bottom
            anchors.topMargin: 20
            anchors.horizontalCenter: parent.horizontalCenter
            width: Math.min(chipRow.implicitWidth + 32, area.width - 32)
            height: 40
            onClicked: controller.copy()
            background: Rectangle {
                radius: 20
                color: AppTheme.surfaceVariant
            }
            contentItem: Row {
                id: chipRow
                leftPadding: 16
                spacing: 8
                Text {
                    objectName: "urlText"
                    anchors.verticalCenter: parent.verticalCenter
                    width: Math.min(implicitWidth, area.width - 100)
                    elide: Text.ElideMiddle
                    text: controller.shownUrl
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
    }
}
