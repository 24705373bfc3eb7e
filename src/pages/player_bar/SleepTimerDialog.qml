import QtQuick
import QtQuick.Controls
import Velorin

// Chooses how long until playback stops. From the song menu (showConfirmation) the choice is
// confirmed with a toast; the settings page opens it without.
DialogPanel {
    id: dialog
    objectName: "sleepTimerDialog"
    property bool showConfirmation: false
    property bool tvMode: AppFlags.tvMode
    property PlaybackOptions options: PlaybackOptions {}
    panelHeight: 380
    floating: true

    header: Component {
        Text {
            topPadding: 16
            leftPadding: 16
            rightPadding: 16
            textFormat: Text.PlainText
            font.pixelSize: 16
            font.bold: true
            elide: Text.ElideRight
            color: AppTheme.onSurface
            text: PlayerTexts.sleepHeader
        }
    }

    Column {
        anchors.fill: parent
        anchors.margins: 16
        spacing: 8
        Grid {
            id: grid
            objectName: "sleepPresetGrid"
            readonly property int cells: dialog.options.presetColumns(parent.width)
            readonly property real cellWidth: (parent.width - (cells - 1) * columnSpacing) / cells
            width: parent.width
            columns: cells
            columnSpacing: 16
            rowSpacing: 0
            focus: true
            Keys.onPressed: (event) => {
                if (dialog.tvMode && event.key === Qt.Key_Back) {
                    PopupLayer.hide()
                    event.accepted = true
                }
            }
            Repeater {
                model: dialog.options.sleepPresets
                delegate: Item {
                    required property var modelData
                    required property int index
                    width: grid.cellWidth
                    height: Math.min(grid.cellWidth / 1.5, 64)
                    Button {
                        objectName: "sleepPreset" + modelData.minutes
                        anchors.centerIn: parent
                        width: parent.width
                        height: 50
                        focus: index === 2
                        text: modelData.label
                        background: Rectangle {
                            radius: 12
                            color: { const c = AppTheme.primaryContainer; return Qt.rgba(c.r, c.g, c.b, 0.2) }
                            border.width: parent.activeFocus ? 2 : 0
                            border.color: AppTheme.primary
                        }
                        contentItem: Text {
                            text: parent.text
                            textFormat: Text.PlainText
                            horizontalAlignment: Text.AlignHCenter
                            verticalAlignment: Text.AlignVCenter
                            font.pixelSize: 14
                            color: AppTheme.onSurface
                        }
                        onClicked: {
                            dialog.options.startSleepTimer(modelData.minutes, dialog.showConfirmation)
                            PopupLayer.hide()
                        }
                    }
                }
            }
        }
        Row {
            objectName: "stopWhenSongEndsRow"
            visible: !dialog.tvMode
            spacing: 8
            Text {
                anchors.verticalCenter: parent.verticalCenter
                text: AppIcons.glyph(dialog.options.stopWhenSongFinished ? "check_box" : "check_box_outline_blank")
                font.family: AppIcons.fontFamily
                font.pixelSize: 22
                color: dialog.options.stopWhenSongFinished ? AppTheme.primary : AppTheme.onSurfaceVariant
            }
            Text {
                anchors.verticalCenter: parent.verticalCenter
                textFormat: Text.PlainText
                font.pixelSize: 14
                color: AppTheme.onSurface
                text: PlayerTexts.stopWhenSongEnds
            }
            TapHandler { onTapped: dialog.options.toggleStopWhenSongFinished() }
        }
    }
}
