import QtQuick
import QtQuick.Controls
import Velorin

// A picture for the window's background and its blur, previewed before Save.
PageScaffold {
    id: page
    objectName: "customBackgroundPage"
    property CustomBackgroundController controller: CustomBackgroundController {}
    readonly property var t: controller.texts
    title: t.title
    commandBarItems: [{ icon: "refresh", label: t.reset, objectName: "resetAction", action: () => controller.reset() }]

    Column {
        objectName: "backgroundColumn"
        anchors.fill: parent
        Item {
            id: previewArea
            width: parent.width
            height: parent.height - controls.height - PageSpace.listBottomSpace
            Item {
                id: box
                anchors.centerIn: parent
                width: parent.width * 0.9
                height: parent.height * 0.9
                // drawn as the window draws its background, so both show the same blur
                BlurredPicture {
                    id: picture
                    objectName: "backgroundPreview"
                    anchors.fill: parent
                    source: page.controller.previewSource
                    blur: page.controller.blur
                    radius: 10
                }
                Rectangle {
                    anchors.fill: parent
                    radius: 10
                    color: picture.ready ? "transparent" : AppTheme.surfaceVariant
                    border.width: 1
                    border.color: "#3DFFFFFF"
                }
            }
        }
        Column {
            id: controls
            objectName: "backgroundControls"
            width: parent.width
            spacing: 8
            Rectangle { width: parent.width; height: 1; color: AppTheme.outlineVariant }
            Text {
                objectName: "blurCaption"
                anchors.horizontalCenter: parent.horizontalCenter
                text: page.controller.blurText
                font.pixelSize: 14
                color: AppTheme.onBackground
            }
            Row {
                x: 16
                width: parent.width - 32
                spacing: 12
                Button {
                    id: importButton
                    objectName: "importButton"
                    text: AppIcons.glyph("add")
                    font.family: AppIcons.fontFamily
                    font.pixelSize: 20
                    onClicked: page.controller.importImage()
                }
                Slider {
                    objectName: "blurSlider"
                    width: parent.width - importButton.width - saveButton.width - 24
                    anchors.verticalCenter: parent.verticalCenter
                    from: 0
                    to: 100
                    value: page.controller.blur
                    onMoved: page.controller.blur = value
                }
                Button {
                    id: saveButton
                    objectName: "saveBackgroundButton"
                    text: page.t.save
                    onClicked: page.controller.save()
                }
            }
        }
    }
}
