import QtQuick
import Velorin

// Home-page suggestions and a few player behaviours.
SettingsFrame {
    id: page
    objectName: "personalizationPage"
    property PersonalizationController controller: PersonalizationController {}
    readonly property var t: controller.texts
    title: t.title
    decoration: AppPictures.tvDecoration("personalization")
    decorationMaxHeight: 280

    SettingsSection {
        title: page.t.home
        MenuTile {
            objectName: "homeSuggestionTile"
            enabled: page.controller.suggestionEditable
            title: page.t.suggestion
            value: page.controller.suggestionText
            options: page.controller.suggestionOptions
            onChosen: type => page.controller.chooseSuggestion(type)
        }
    }
    SettingsSection {
        visible: !page.controller.tvMode
        title: page.t.controlBar
        SwitchTile {
            objectName: "alwaysShowTitleTile"
            title: page.t.alwaysShowTitle
            checked: page.controller.alwaysShowTitle
            onSwitched: on => page.controller.setAlwaysShowTitle(on)
        }
        SettingsTile {
            objectName: "gesturesTile"
            width: parent.width
            title: page.t.gestures
            navigates: true
            onClicked: Shell.router.push("/settings/gesture")
        }
    }
    SettingsSection {
        title: page.t.play
        SwitchTile {
            objectName: "autoOpenPlayingPageTile"
            title: page.t.autoOpen
            checked: page.controller.autoOpenPlayingPage
            onSwitched: on => page.controller.setAutoOpenPlayingPage(on)
        }
        SwitchTile {
            objectName: "doubleClickToPlayTile"
            title: page.t.doubleClick
            checked: page.controller.doubleClickToPlay
            onSwitched: on => page.controller.setDoubleClickToPlay(on)
        }
    }
}
