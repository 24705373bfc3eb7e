import QtQuick
import QtQuick.Controls
import Velorin

// The lyric-ending and list-ending tips, or a short quote from the quote service.
SettingsFrame {
    id: page
    objectName: "customContentPage"
    property CustomContentController controller: CustomContentController {}
    readonly property var t: controller.texts
    title: t.title
    commandBarItems: [{ icon: "check", label: t.save, objectName: "saveAction",
                        action: () => controller.save(lyricTip.text, listTip.text) }]

    SettingsSection {
        title: page.t.lyricEnding
        InputTile {
            id: lyricTip
            objectName: "lyricTipTile"
            label: page.t.pleaseEnter
            placeholder: page.t.lyricHint
            text: page.controller.initialLyricTip
        }
        Column {
            width: parent.width
            leftPadding: 14
            bottomPadding: 10
            spacing: 4
            Text {
                text: page.t.variables
                font.pixelSize: 12
                color: AppTheme.onSurfaceVariant
            }
            Repeater {
                model: ["nTitle", "nArtist", "nAlbum"]
                delegate: Row {
                    required property string modelData
                    Text {
                        objectName: "variable_" + modelData
                        text: "{" + modelData + "}"
                        font.pixelSize: 12
                        color: "#2196F3"
                        MouseArea {
                            anchors.fill: parent
                            cursorShape: Qt.PointingHandCursor
                            onClicked: lyricTip.text = lyricTip.text + "{" + modelData + "}"
                        }
                    }
                    Text {
                        text: page.t[modelData]
                        font.pixelSize: 12
                        color: AppTheme.onSurfaceVariant
                    }
                }
            }
        }
    }
    SettingsSection {
        title: page.t.listEnding
        InputTile {
            id: listTip
            objectName: "listTipTile"
            label: page.t.pleaseEnter
            placeholder: page.t.listHint
            text: page.controller.initialListTip
        }
        SwitchTile {
            objectName: "hitokotoTile"
            title: page.t.hitokoto
            checked: page.controller.quoteOn
            onSwitched: on => page.controller.setQuoteOn(on)
        }
        TileNote {
            visible: !page.controller.quoteOn
            text: page.t.hitokotoOff
        }
        SettingsTile {
            objectName: "apiConfigTile"
            width: parent.width
            visible: page.controller.quoteOn
            title: page.t.apiConfig
            navigates: true
            onClicked: selector.visible = true
        }
        Text {
            visible: page.controller.quoteOn
            width: parent.width
            leftPadding: 14; rightPadding: 14; bottomPadding: 10
            font.pixelSize: 12
            color: AppTheme.onSurfaceVariant
            textFormat: Text.StyledText
            linkColor: "#2196F3"
            text: page.t.apiFrom + "<a href=\"site\">" + page.controller.quoteSite + "</a> "
            onLinkActivated: page.controller.openQuoteSite()
        }
    }

    // The quote type selector, over the page; it edits the page's working choice.
    SettingsFrame {
        id: selector
        objectName: "quoteTypeSelector"
        parent: page
        anchors.fill: parent
        visible: false
        z: 10
        title: page.t.selectorTitle
        background: AppTheme.background
        commandBarItems: [{ icon: "arrow_back", label: "", objectName: "selectorBack", action: () => selector.visible = false }]
        SettingsSection {
            title: page.t.selectorSection
            // One row per category, built once: a choice replaces the list, and rows built again
            // would take the focus with them.
            Repeater {
                model: page.controller.categories.length
                delegate: SwitchTile {
                    required property int index
                    readonly property var row: page.controller.categories[index]
                    objectName: "category_" + row.key
                    title: row.label
                    checked: row.on
                    onSwitched: on => page.controller.setCategory(row.key, on)
                }
            }
        }
    }
}
