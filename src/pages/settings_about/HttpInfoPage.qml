import QtQuick
import Velorin

// The last request to the custom lyric API and its answer.
SettingsFrame {
    id: page
    objectName: "httpInfoPage"
    property HttpInfoController controller: HttpInfoController {}
    title: controller.texts.title
    commandBarItems: [{ icon: "refresh", label: controller.texts.refresh, objectName: "refreshAction", action: () => controller.refresh() }]

    Repeater {
        model: page.controller.sections
        delegate: SettingsSection {
            required property var modelData
            title: modelData.title
            TextEdit {
                objectName: "httpInfo_" + modelData.key
                x: 14
                width: parent.width - 28
                topPadding: 12
                bottomPadding: 12
                readOnly: true
                selectByMouse: true
                wrapMode: TextEdit.WrapAnywhere
                textFormat: TextEdit.PlainText
                font.pixelSize: 14
                color: AppTheme.onSurface
                text: modelData.text
            }
        }
    }
}
