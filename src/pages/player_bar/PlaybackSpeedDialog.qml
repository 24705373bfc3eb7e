import QtQuick
import QtQuick.Controls
import Velorin

// The playback rate: a slider from 0 to 2 and five presets; the active player takes the rate
// when a drag ends or a preset is chosen. Each opening reads the player's present rate.
DialogPanel {
    id: dialog
    objectName: "playbackSpeedDialog"
    property PlaybackOptions options: PlaybackOptions {}
    property color accent: AppTheme.primary
    floating: true
    panelHeight: 300

    header: Component {
        Text {
            leftPadding: 16
            topPadding: 12
            textFormat: Text.PlainText
            font.pixelSize: 16
            font.bold: true
            elide: Text.ElideRight
            maximumLineCount: 1
            color: AppTheme.onSurface
            text: PlayerTexts.speed
        }
    }

    Column {
        anchors.fill: parent
        anchors.margins: 16
        spacing: 8
        Text {
            objectName: "currentRate"
            textFormat: Text.PlainText
            font.pixelSize: 14
            color: AppTheme.onSurface
            text: dialog.options.rateText
        }
        Item {
            width: parent.width
            height: 100
            Slider {
                id: slider
                objectName: "rateSlider"
                anchors.left: parent.left
                anchors.right: parent.right
                anchors.verticalCenter: parent.verticalCenter
                from: 0
                to: dialog.options.maximumRate
                value: dialog.options.rate
                onMoved: dialog.options.rate = value
                onPressedChanged: if (!pressed) dialog.options.applyRate(value)
                FocusRing { radius: 8 }
            }
            Repeater {
                model: [["0.0x", 0], ["1.0x", 0.5], ["2.0x", 1]]
                delegate: Text {
                    required property var modelData
                    y: slider.y + slider.height
                    x: slider.leftPadding + modelData[1] * slider.availableWidth - width / 2
                    textFormat: Text.PlainText
                    font.pixelSize: 12
                    color: AppTheme.onSurfaceVariant
                    text: modelData[0]
                }
            }
        }
        Row {
            anchors.horizontalCenter: parent.horizontalCenter
            spacing: 16
            Repeater {
                model: dialog.options.ratePresets
                delegate: AbstractButton {
                    required property var modelData
                    objectName: "ratePreset" + modelData.label
                    width: 48
                    height: 48
                    onClicked: dialog.options.applyRate(modelData.rate)
                    FocusRing { radius: 8; inset: -2 }
                    background: Rectangle {
                        radius: 8
                        border.width: 1
                        border.color: Qt.rgba(dialog.accent.r, dialog.accent.g, dialog.accent.b, 0.5)
                        color: Math.abs(dialog.options.rate - modelData.rate) < 1e-6
                               ? Qt.rgba(dialog.accent.r, dialog.accent.g, dialog.accent.b, 0.1) : "transparent"
                    }
                    contentItem: Text {
                        textFormat: Text.PlainText
                        horizontalAlignment: Text.AlignHCenter
                        verticalAlignment: Text.AlignVCenter
                        font.pixelSize: 13
                        color: AppTheme.onSurface
                        text: modelData.label
                    }
                }
            }
        }
    }
}
