import QtQuick
import QtQuick.Controls
import Velorin

// Loudness levelling with an optional preamplifier.
SettingsFrame {
    id: page
    objectName: "replayGainPage"
    property ReplayGainController controller: ReplayGainController {}
    readonly property var t: controller.texts
    title: t.title

    SettingsSection {
        SwitchTile {
            objectName: "enableReplayGainTile"
            title: page.t.enable
            checked: page.controller.enabled
            onSwitched: on => page.controller.setEnabled(on)
        }
        TileNote { text: page.t.enableNote }
    }
    SettingsSection {
        objectName: "preferSection"
        visible: page.controller.enabled
        title: page.t.prefer
        SwitchTile {
            objectName: "preferAlbumTile"
            title: page.t.preferAlbum
            checked: page.controller.preferAlbumGain
            onSwitched: on => page.controller.setPreferAlbumGain(on)
        }
        SwitchTile {
            objectName: "preferTrackTile"
            title: page.t.preferTrack
            checked: !page.controller.preferAlbumGain
            onSwitched: on => page.controller.setPreferAlbumGain(!on)
        }
        TileNote { text: page.t.preferTrackNote }
    }
    SettingsSection {
        objectName: "preampSection"
        visible: page.controller.enabled && !page.controller.tvMode
        title: page.t.preamp
        headerItems: [
            Text {
                objectName: "resetPreampButton"
                text: page.t.reset
                color: "#2196F3"
                font.pixelSize: 14
                MouseArea {
                    anchors.fill: parent
                    anchors.margins: -6
                    cursorShape: Qt.PointingHandCursor
                    onClicked: page.controller.resetPreAmplification()
                }
            }
        ]
        Item {
            width: parent.width
            height: 44
            Text {
                anchors.left: parent.left
                anchors.leftMargin: 14
                anchors.verticalCenter: parent.verticalCenter
                text: page.t.value
                font.pixelSize: 16
                color: AppTheme.onSurface
            }
            Text {
                objectName: "preampValue"
                anchors.right: parent.right
                anchors.rightMargin: 14
                anchors.verticalCenter: parent.verticalCenter
                text: page.controller.preAmplificationText
                font.pixelSize: 14
                color: AppTheme.onSurfaceVariant
            }
        }
        Slider {
            id: preamp
            objectName: "preampSlider"
            x: 14
            width: parent.width - 28
            from: -15
            to: 15
            stepSize: 0.1
            snapMode: Slider.SnapAlways
            value: page.controller.preAmplification
            onMoved: page.controller.dragPreAmplification(value)
            onPressedChanged: if (!pressed) page.controller.releasePreAmplification()
        }
        TileNote { text: page.t.preampNote }
    }
}
