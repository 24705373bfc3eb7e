import QtQuick
import QtQuick.Layouts
import Velorin

// The "Libraries" tab of the TV layout: a menu at the left, the shown pane at the right.
// Right from the menu enters the pane, Left from a pane returns to the menu entry of that
// pane; keys that leave the tab (Up, Left from the menu, Right from a pane, Back) go to the shell.
FocusScope {
    id: tab
    objectName: "tvLibrariesTab"
    property real topInset: 0
    // The shell shows this tab (not only slides past it): the panes are made only then.
    property bool current: true
    // The shell's handler for the keys that leave the tab: function(event), returns true when
    // it took the key.
    property var keyCallback: null
    // Stand-ins for the five browsers after the library list (tests); none: each entry's own page.
    // A stand-in is given its entry's `pageInfo` when it has one.
    property list<Component> browserPanes
    property alias selectedIndex: kept.selectedIndex
    readonly property var entries: tabModel.entries
    // Whether the keys were in the shown pane (else in the menu): the tab built again over
    // what its route kept gives them back there, with the pane shown, once that is set back
    // (the keys it is given meanwhile are not the user's).
    property alias keysInPane: kept.keysInPane
    // What the route keeps of the tab, on an object of its own: an item holding kept values
    // would make the panes under it parts of the page, whose states share its names.
    QtObject {
        id: kept
        objectName: "tvLibrariesTabKept"
        property int selectedIndex: tabModel.firstPane
        property bool keysInPane: false
        PageState.keeps: ["selectedIndex", "keysInPane"]
        PageState.onRestored: tab.giveBackKeys()
    }
    property bool settingBack: true
    function giveBackKeys() {
        tab.settingBack = false
        const pane = panes.itemAt(tab.selectedIndex)
        if (tab.keysInPane && pane)
            pane.takeKeys(tab.activeFocus)
    }
    function keysNowIn(pane) {
        if (!tab.settingBack)
            tab.keysInPane = pane
    }

    TvLibrariesTabModel {
        id: tabModel
    }

    function handToShell(event) {
        event.accepted = tab.keyCallback ? tab.keyCallback(event) === true : false
    }

    // The go-back key of a remote is the shell's, whoever has the focus.
    Keys.onPressed: (event) => {
        event.accepted = event.key === Qt.Key_Back
    }
    Keys.onReleased: (event) => {
        if (event.key !== Qt.Key_Back) {
            event.accepted = false
            return
        }
        event.accepted = true
        if (tab.keyCallback)
            tab.keyCallback(event)
    }

    TvFocusScope {
        id: menu
        objectName: "tvLibrariesMenu"
        anchors.left: parent.left
        anchors.top: parent.top
        anchors.bottom: parent.bottom
        anchors.topMargin: tab.topInset + 20
        width: 220
        focus: true
        entries: menuItems
        onActiveFocusChanged: {
            if (activeFocus) {
                tab.keysNowIn(false)
                rememberedIndex = tab.selectedIndex
                const item = menuItems.itemAt(tab.selectedIndex)
                if (item)
                    item.forceActiveFocus()
            }
        }
        Column {
            x: 12
            width: parent.width - 24
            spacing: 6
            Repeater {
                id: menuItems
                model: tab.entries
                delegate: TvMenuItem {
                    objectName: "tvMenuItem_" + index
                    readonly property int tvIndex: index
                    width: parent.width
                    text: modelData.text
                    selected: index === tab.selectedIndex
                    onClicked: tab.selectedIndex = index
                }
            }
        }
        onKeyUp: (event, child) => {
            if (event.key === Qt.Key_Right) {
                panes.itemAt(tab.selectedIndex).forceActiveFocus()
                event.accepted = true
            } else if (event.key === Qt.Key_Left || event.key === Qt.Key_Up) {
                tab.handToShell(event)
            }
        }
    }

    // Every pane stays alive while another is shown, so each keeps its place.
    StackLayout {
        id: stack
        anchors.left: menu.right
        anchors.right: parent.right
        anchors.top: parent.top
        anchors.bottom: parent.bottom
        anchors.topMargin: tab.topInset + 20
        currentIndex: tab.selectedIndex
        Repeater {
            id: panes
            model: tab.entries.length
            delegate: TvFocusScope {
                id: pane
                objectName: "tvLibrariesPane_" + index
                readonly property int paneIndex: index
                // made when first shown, then kept: the panes load their lists only when wanted
                property bool made: false
                readonly property bool shown: tab.selectedIndex === paneIndex && tab.current
                onShownChanged: make()
                Component.onCompleted: make()
                // the tab's keys: at once, or when the tab is given them
                function takeKeys(now) {
                    if (now)
                        pane.forceActiveFocus()
                    else
                        pane.focus = true
                }
                function make() {
                    if (made || !shown)
                        return
                    made = true
                    if (!loader.standIn)
                        loader.setSource(loader.entry.page, loader.entry.properties)
                }
                // a pane whose content names no focused item, even after its own handling of the
                // focus it was given, focuses its first focusable one
                function focusFirstInside() {
                    const focused = Window.activeFocusItem
                    if (!activeFocus || (focused !== pane && focused !== loader && focused !== loader.item))
                        return
                    const next = focused.nextItemInFocusChain(true)
                    for (let p = next; p; p = p.parent) {
                        if (p === pane) {
                            next.forceActiveFocus()
                            return
                        }
                    }
                }
                onActiveFocusChanged: {
                    if (!activeFocus)
                        return
                    tab.keysNowIn(true)
                    Qt.callLater(pane.focusFirstInside)
                }
                Loader {
                    id: loader
                    anchors.fill: parent
                    focus: true
                    active: pane.made
                    readonly property var entry: tab.entries[pane.paneIndex]
                    readonly property bool standIn: pane.paneIndex > 0 && pane.paneIndex - 1 < tab.browserPanes.length
                    sourceComponent: standIn ? tab.browserPanes[pane.paneIndex - 1] : null
                    onLoaded: {
                        item.focus = true
                        const info = entry.properties.pageInfo
                        if (standIn && item.pageInfo !== undefined && info !== undefined)
                            item.pageInfo = info
                    }
                }
                onKeyUp: (event, child) => {
                    if (event.key === Qt.Key_Left) {
                        menu.forceActiveFocus()
                        event.accepted = true
                    } else if (event.key === Qt.Key_Up || event.key === Qt.Key_Right) {
                        tab.handToShell(event)
                    }
                }
            }
        }
    }

}
