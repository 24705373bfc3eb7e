import QtQuick
import Velorin

// Double taps on the player bar.
SettingsFrame {
    id: page
    objectName: "gestureSettingsPage"
    property GestureSettingsController controller: GestureSettingsController {}
    title: controller.texts.title

    SettingsSection {
        title: page.controller.texts.controlBar
        SwitchTile {
            objectName: "doubleTapCoverTile"
            title: page.controller.texts.cover
            checked: page.controller.cover
            onSwitched: on => page.controller.setCover(on)
        }
        SwitchTile {
            objectName: "doubleTapLyricTile"
            title: page.controller.texts.lyric
            checked: page.controller.lyric
            onSwitched: on => page.controller.setLyric(on)
        }
        SwitchTile {
            objectName: "doubleTapListTile"
            title: page.controller.texts.playingList
            checked: page.controller.playingList
            onSwitched: on => page.controller.setPlayingList(on)
        }
    }
}
