import QtQuick
import Velorin

// Theme type, primary colour, transparency, cover style and battery save mode.
SettingsFrame {
    id: page
    objectName: "themeSettingsPage"
    property ThemeSettingsController controller: ThemeSettingsController {}
    readonly property var t: controller.texts
    title: t.title
    decoration: AppPictures.tvDecoration("theme")

    SettingsSection {
        title: page.t.global
        MenuTile {
            objectName: "themeTypeTile"
            visible: !page.controller.tvMode
            title: page.t.themeType
            value: page.controller.themeTypeText
            options: page.controller.themeTypeOptions
            onChosen: v => page.controller.chooseThemeType(v)
        }
        MenuTile {
            objectName: "primaryColorTile"
            title: page.t.primaryColor
            showSwatch: true
            swatch: page.controller.primaryColor
            options: page.controller.colorOptions
            onChosen: v => page.controller.choosePrimaryColor(v)
        }
        SettingsTile {
            objectName: "customBackgroundTile"
            width: parent.width
            visible: !page.controller.tvMode && page.controller.defaultTheme
            title: page.t.customBackground
            navigates: true
            onClicked: page.controller.open("/settings/theme/custom_background")
        }
        SwitchTile {
            objectName: "transparentWindowTile"
            visible: !page.controller.defaultTheme
            title: page.t.transparentWindow
            checked: page.controller.transparentWindow
            onSwitched: on => page.controller.setTransparentWindow(on)
        }
    }
    SettingsSection {
        title: page.t.nowPlaying
        MenuTile {
            objectName: "coverStyleTile"
            visible: !page.controller.tvMode
            title: page.t.coverStyle
            value: page.controller.coverStyleText
            options: page.controller.coverStyleOptions
            onChosen: v => page.controller.chooseCoverStyle(v)
        }
        SettingsTile {
            objectName: "lyricsStyleTile"
            width: parent.width
            title: page.t.lyricsStyle
            navigates: true
            onClicked: page.controller.open("/settings/theme/lyric")
        }
    }
    SettingsSection {
        SwitchTile {
            objectName: "powerSaveTile"
            title: page.t.powerSave
            checked: page.controller.powerSaveMode
            onSwitched: on => page.controller.setPowerSaveMode(on)
        }
        TileNote { text: page.t.powerSaveNote }
    }
}
