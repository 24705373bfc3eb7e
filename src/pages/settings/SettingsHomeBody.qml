import QtQuick
import QtQuick.Controls
import Velorin

// The settings list of the home page: Transmission, Play and More. TV mode embeds it as a pane.
Item {
    id: homeBody
    objectName: "settingsHomeBody"
    property real topSpace: 20
    // A section shown after More (the TV page's layout switch); none on the desktop.
    property Component trailingSection: null
    readonly property alias list: flick
    property SettingsHomeController controller: SettingsHomeController {}
    readonly property var t: controller.texts

    // Values changed on a page above show once the user comes back.
    onVisibleChanged: if (visible) controller.refresh()

    Component {
        id: cancelTimerDialog
        ConfirmDialog {
            objectName: "cancelTimerDialog"
            message: homeBody.t.cancelTimerQuestion
            confirmText: homeBody.t.yes
            cancelText: homeBody.t.no
            confirmColor: "red"
            closesLayer: false
            onConfirm: {
                homeBody.controller.cancelSleepTimer()
                PopupLayer.hide()
            }
            onCancel: PopupLayer.hide()
        }
    }

    SettingsList {
        id: flick
        anchors.fill: parent
        topSpace: homeBody.topSpace
        // the place the user left, when a page opened from here comes back to the list
        PageState.keeps: ["contentY"]

        SettingsSection {
            title: homeBody.t.transmission
            SwitchTile {
                objectName: "offlineModeTile"
                title: homeBody.t.offlineMode
                checked: homeBody.controller.offlineMode
                onSwitched: on => homeBody.controller.setOfflineMode(on)
            }
            SwitchTile {
                objectName: "cacheWhenPlayingTile"
                title: homeBody.t.cacheWhenPlaying
                checked: homeBody.controller.cacheWhenPlaying
                onSwitched: on => homeBody.controller.setCacheWhenPlaying(on)
            }
            MenuTile {
                objectName: "maxCacheSizeTile"
                visible: homeBody.controller.cacheWhenPlaying
                title: homeBody.t.maxCacheSize
                value: homeBody.controller.cacheSizeText
                options: homeBody.controller.cacheSizeOptions
                onChosen: size => homeBody.controller.chooseCacheSize(size)
            }
            SettingsTile {
                objectName: "onlineQualityTile"
                width: parent.width
                title: homeBody.t.onlineQuality
                navigates: true
                onClicked: homeBody.controller.open("/settings/audio_quality")
            }
            SettingsTile {
                objectName: "autoDownloadTile"
                width: parent.width
                title: homeBody.t.autoDownload
                navigates: true
                onClicked: homeBody.controller.open("/settings/transform/auto_download")
            }
        }

        SettingsSection {
            title: homeBody.t.play
            SwitchTile {
                objectName: "loopPlaybackTile"
                title: homeBody.t.loopPlayback
                checked: homeBody.controller.loopPlayback
                onSwitched: on => homeBody.controller.setLoopPlayback(on)
            }
            SwitchTile {
                objectName: "playWhenLaunchedTile"
                title: homeBody.t.playWhenLaunched
                checked: homeBody.controller.playWhenLaunched
                onSwitched: on => homeBody.controller.setPlayWhenLaunched(on)
            }
            SettingsTile {
                objectName: "sleepTimerTile"
                width: parent.width
                title: homeBody.t.sleepTimer
                value: homeBody.controller.sleepTimerText
                navigates: true
                onClicked: {
                    if (homeBody.controller.sleepTimerRunning)
                        PopupLayer.show(cancelTimerDialog, {}, true)
                    else
                        PopupLayer.show("SleepTimerDialog")
                }
            }
            SettingsTile {
                objectName: "replayGainTile"
                width: parent.width
                visible: homeBody.controller.showReplayGain
                title: homeBody.t.replayGain
                navigates: true
                onClicked: homeBody.controller.open("/settings/replay_gain")
            }
            SettingsTile {
                objectName: "longAudioTile"
                width: parent.width
                title: homeBody.t.longAudio
                navigates: true
                onClicked: homeBody.controller.open("/settings/long_audio")
            }
        }

        SettingsSection {
            title: homeBody.t.more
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
                    visible: modelData.tv || !homeBody.controller.tvMode
                    title: homeBody.t[modelData.name]
                    navigates: true
                    onClicked: homeBody.controller.open(modelData.path)
                }
            }
        }
        // the TV page's own section after the shared ones
        Loader {
            width: parent.width
            active: homeBody.trailingSection !== null
            visible: active
            sourceComponent: homeBody.trailingSection
        }
    }
}
