import QtQuick
import QtQuick.Controls
import Velorin

// The settings list of the home page: Transmission, Play and More. TV mode embeds it as a pane.
Item {
    id: body
    objectName: "settingsHomeBody"
    property real topSpace: 20
    property SettingsHomeController controller: SettingsHomeController {}
    readonly property var t: controller.texts

    // Values changed on a page above show once the user comes back.
    onVisibleChanged: if (visible) controller.refresh()

    Component {
        id: cancelTimerDialog
        ConfirmDialog {
            objectName: "cancelTimerDialog"
            message: body.t.cancelTimerQuestion
            confirmText: body.t.yes
            cancelText: body.t.no
            confirmColor: "red"
            closesLayer: false
            onConfirm: {
                body.controller.cancelSleepTimer()
                PopupLayer.hide()
            }
            onCancel: PopupLayer.hide()
        }
    }

    Flickable {
        id: flick
        objectName: "settingsList"
        anchors.fill: parent
        contentHeight: column.height + body.topSpace + 76
        clip: true
        boundsBehavior: Flickable.StopAtBounds
        ScrollBar.vertical: ScrollBar {}
        Column {
            id: column
            x: Math.max(24, (flick.width - 760) / 2)
            y: body.topSpace
            width: Math.min(flick.width - 48, 760)
            spacing: 18

            SettingsSection {
                title: body.t.transmission
                SwitchTile {
                    objectName: "offlineModeTile"
                    title: body.t.offlineMode
                    checked: body.controller.offlineMode
                    onSwitched: on => body.controller.setOfflineMode(on)
                }
                SwitchTile {
                    objectName: "cacheWhenPlayingTile"
                    title: body.t.cacheWhenPlaying
                    checked: body.controller.cacheWhenPlaying
                    onSwitched: on => body.controller.setCacheWhenPlaying(on)
                }
                MenuTile {
                    objectName: "maxCacheSizeTile"
                    visible: body.controller.cacheWhenPlaying
                    title: body.t.maxCacheSize
                    value: body.controller.cacheSizeText
                    options: body.controller.cacheSizeOptions
                    onChosen: size => body.controller.chooseCacheSize(size)
                }
                SettingsTile {
                    objectName: "onlineQualityTile"
                    width: parent.width
                    title: body.t.onlineQuality
                    navigates: true
                    onClicked: body.controller.open("/settings/audio_quality")
                }
                SettingsTile {
                    objectName: "autoDownloadTile"
                    width: parent.width
                    title: body.t.autoDownload
                    navigates: true
                    onClicked: body.controller.open("/settings/transform/auto_download")
                }
            }

            SettingsSection {
                title: body.t.play
                SwitchTile {
                    objectName: "loopPlaybackTile"
                    title: body.t.loopPlayback
                    checked: body.controller.loopPlayback
                    onSwitched: on => body.controller.setLoopPlayback(on)
                }
                SwitchTile {
                    objectName: "playWhenLaunchedTile"
                    title: body.t.playWhenLaunched
                    checked: body.controller.playWhenLaunched
                    onSwitched: on => body.controller.setPlayWhenLaunched(on)
                }
                SettingsTile {
                    objectName: "sleepTimerTile"
                    width: parent.width
                    title: body.t.sleepTimer
                    value: body.controller.sleepTimerText
                    navigates: true
                    onClicked: {
                        if (body.controller.sleepTimerRunning)
                            PopupLayer.show(cancelTimerDialog, {}, true)
                        else
                            PopupLayer.show("SleepTimerDialog")
                    }
                }
                SettingsTile {
                    objectName: "replayGainTile"
                    width: parent.width
                    visible: body.controller.showReplayGain
                    title: body.t.replayGain
                    navigates: true
                    onClicked: body.controller.open("/settings/replay_gain")
                }
                SettingsTile {
                    objectName: "longAudioTile"
                    width: parent.width
                    title: body.t.longAudio
                    navigates: true
                    onClicked: body.controller.open("/settings/long_audio")
                }
            }

            SettingsSection {
                title: body.t.more
                Repeater {
                    model: [
                        { name: "personalization", path: "/settings/personalization", tv: true },
                        { name: "theme", path: "/settings/theme", tv: true },
                        { name: "lyrics", path: "/settings/lyrics", tv: false },
                        { name: "customContent", path: "/settings/custom_content", tv: false },
                        { name: "customApi", path: "/settings/custom_api", tv: true },
                        { name: "storage", path: "/settings/storage", tv: true },
                        { name: "help", path: "/settings/helps", tv: true },
                        { name: "about", path: "/settings/about", tv: true }
                    ]
                    delegate: SettingsTile {
                        required property var modelData
                        objectName: modelData.name + "Tile"
                        width: parent ? parent.width : 0
                        visible: modelData.tv || !body.controller.tvMode
                        title: body.t[modelData.name]
                        navigates: true
                        onClicked: body.controller.open(modelData.path)
                    }
                }
            }
        }
    }
}
