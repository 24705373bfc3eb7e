import QtQuick
import QtQuick.Controls
import Velorin

// Lyric notifications, short lyrics, and the desktop-lyric overlay with a live preview.
SettingsFrame {
    id: page
    objectName: "lyricsSettingsPage"
    property LyricsSettingsController controller: LyricsSettingsController {
        // shown, and not covered by other pages or the full-screen player
        inSight: page.visible && !FullScreenPlayerFlag.open
    }
    readonly property var t: controller.texts
    title: t.title

    component SliderRow: Item {
        id: row
        property string label
        property real from
        property real to
        property real value
        property int decimals: 2
        signal moved(real value)
        width: parent ? parent.width : 400
        height: 48
        Text {
            id: caption
            x: 14
            width: 80
            anchors.verticalCenter: parent.verticalCenter
            text: row.label
            font.pixelSize: 15
            color: AppTheme.onSurface
            elide: Text.ElideRight
        }
        Slider {
            id: slider
            objectName: row.objectName + "Slider"
            anchors.left: caption.right
            anchors.right: valueText.left
            anchors.rightMargin: 8
            anchors.verticalCenter: parent.verticalCenter
            from: row.from
            to: row.to
            value: row.value
            onMoved: row.moved(value)
        }
        Text {
            id: valueText
            objectName: row.objectName + "Value"
            anchors.right: parent.right
            anchors.rightMargin: 14
            anchors.verticalCenter: parent.verticalCenter
            width: 44
            horizontalAlignment: Text.AlignRight
            text: row.value.toFixed(row.decimals)
            font.pixelSize: 14
            color: AppTheme.onSurfaceVariant
        }
    }

    SettingsSection {
        SwitchTile {
            objectName: "lyricsNotifyTile"
            title: page.t.notify
            checked: page.controller.lyricsNotify
            onSwitched: on => page.controller.setLyricsNotify(on)
        }
        SwitchTile {
            objectName: "ignoreShortLyricsTile"
            title: page.t.ignoreShort
            checked: page.controller.ignoreShortLyrics
            onSwitched: on => page.controller.setIgnoreShortLyrics(on)
        }
        SwitchTile {
            objectName: "desktopLyricTile"
            title: page.t.desktopLyric
            checked: page.controller.desktopLyric
            onSwitched: on => page.controller.setDesktopLyric(on)
        }
    }
    SettingsSection {
        objectName: "desktopLyricSection"
        visible: page.controller.desktopLyric
        title: page.t.desktopLyric
        headerItems: [
            Text {
                objectName: "resetDesktopLyric"
                text: page.t.reset
                color: "#2196F3"
                font.pixelSize: 14
                MouseArea {
                    anchors.fill: parent
                    anchors.margins: -6
                    cursorShape: Qt.PointingHandCursor
                    onClicked: page.controller.resetDesktopLyric()
                }
            }
        ]
        MenuTile {
            objectName: "displayTypeTile"
            title: page.t.displayType
            value: page.controller.displayTypeText
            options: page.controller.displayTypeOptions
            onChosen: v => page.controller.chooseDisplayType(v)
        }
        SliderRow {
            objectName: "heightRow"
            label: page.t.height
            from: 0
            to: page.controller.offsetMaximum(Window.height > 0 ? Window.height : 600)
            value: page.controller.offset
            onMoved: v => page.controller.moveOffset(v)
        }
        SliderRow {
            objectName: "opacityRow"
            label: page.t.opacity
            from: 0
            to: 1
            value: page.controller.opacity
            onMoved: v => page.controller.moveOpacity(v)
        }
        SliderRow {
            objectName: "fontSizeRow"
            label: page.t.fontSize
            from: 10
            to: 50
            decimals: 0
            value: page.controller.textSize
            onMoved: v => page.controller.moveTextSize(v)
        }
        Item {
            width: parent.width
            height: swatches.height + 20
            Text {
                x: 14
                y: 14
                width: 80
                text: page.t.color
                font.pixelSize: 15
                color: AppTheme.onSurface
            }
            Grid {
                id: swatches
                x: 94
                y: 10
                columns: 9
                spacing: 8
                Repeater {
                    model: page.controller.palette
                    delegate: Rectangle {
                        required property color modelData
                        required property int index
                        objectName: "swatch_" + index
                        width: 26; height: 26; radius: 13
                        color: modelData
                        border.width: Qt.colorEqual(modelData, page.controller.textColor) ? 3 : 1
                        border.color: Qt.colorEqual(modelData, page.controller.textColor) ? AppTheme.primary : AppTheme.outline
                        MouseArea {
                            anchors.fill: parent
                            onClicked: page.controller.chooseColor(parent.modelData)
                        }
                    }
                }
            }
        }
    }
}
