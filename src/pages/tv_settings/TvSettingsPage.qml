import QtQuick
import Velorin

// The TV shell's settings tab: the settings home's own body at the right, its decoration at the
// left, and after More the switch back to the desktop layout. A remote walks the rows with Up
// and Down; select acts when it is let go.
FocusScope {
    id: page
    objectName: "tvSettingsPage"
    // the tab's loader is a focus scope: the page takes the focus it is given
    focus: true
    property real topInset: 0
    property alias controller: controller
    property alias body: body

    TvModeSwitch {
        id: layoutSwitch
        router: Shell.router
    }
    TvSettingsController {
        id: controller
        layoutSwitch: layoutSwitch
    }

    // entered with nothing focused inside: the row that had the focus, else the first one
    onActiveFocusChanged: {
        if (activeFocus && Window.activeFocusItem === page)
            body.list.focusRow()
    }

    Item {
        id: side
        objectName: "tvSettingsDecorationColumn"
        anchors { left: parent.left; top: parent.top; bottom: parent.bottom; topMargin: page.topInset }
        width: parent.width / 2
        // the decoration in translucent white, 0.6 of the column's smaller side
        Image {
            objectName: "settingsDecoration"
            readonly property real edge: 0.6 * Math.min(side.width, side.height)
            anchors.centerIn: parent
            width: edge
            height: edge
            source: AppPictures.tvDecoration("settings")
            sourceSize.width: edge
            sourceSize.height: edge
            fillMode: Image.PreserveAspectFit
            opacity: 0.54
            asynchronous: true
        }
    }

    SettingsHomeBody {
        id: body
        // below the tab bar: the rows scroll out of sight at its edge, never under it
        anchors { left: side.right; right: parent.right; top: parent.top; bottom: parent.bottom; topMargin: page.topInset }
        topSpace: 24
        trailingSection: Component {
            SettingsSection {
                title: controller.layoutSection
                SettingsTile {
                    objectName: "layoutTile"
                    width: parent ? parent.width : 0
                    title: controller.layoutTitle
                    glyph: AppIcons.glyph("computer")
                    onClicked: controller.switchLayout()
                }
            }
        }
    }
}
