import QtQuick
import Velorin

// Everything the main window shows around and under the pages: the background picture of the
// default theme, the base colour, the title bar, the sidebar and the page area, and the server
// chooser over all of it while no server is set up. Keys that no control takes go to the shortcuts.
// On the TV shell the pages fill the window; the title bar comes back only with the chooser.
FocusScope {
    id: shell
    objectName: "mainWindowShell"
    property var window
    focus: true

    Keys.onPressed: (event) => { event.accepted = Shell.shortcuts.handleKey(event.key, event.modifiers) }
    // In the TV layout a remote's Back that no page took goes back a page.
    Keys.onReleased: (event) => {
        event.accepted = Shell.tvFrame && !event.isAutoRepeat && TvKeys.isBack(event.key) && Shell.router.canPop
        if (event.accepted)
            Shell.router.pop()
    }
    onWidthChanged: Shell.layout.update(width, height)
    onHeightChanged: Shell.layout.update(width, height)
    readonly property real titleBarHeight: titleBar.visible ? titleBar.height : 0
    readonly property var hostWindow: Window.window
    onHostWindowChanged: Shell.attachWindow(hostWindow)
    Component.onCompleted: {
        Shell.attachWindow(hostWindow)
        Shell.layout.update(width, height)
        forceActiveFocus()
        Qt.callLater(settleKeys)
    }

    // The keys never rest on nothing or on a control that is gone or hidden: a page that went,
    // or a title-bar button that opened another, hands them to the page shown now, anything else
    // to the sidebar's entries. Popups and the
    // server chooser look after their own; the TV shell has its own focus.
    property bool keysWereOnPage: false
    function isInside(item, ancestor) {
        for (let at = item; at; at = at.parent)
            if (at === ancestor)
                return true
        return false
    }
    // The page's first control that stands wholly inside every clipping view around it, else
    // its first: a page shown again keeps its place (a list scrolled down would go back to its
    // top for its first row); null when the page has none.
    function firstControlInSight(page) {
        const seen = (item) => {
            for (let at = item.parent; at && at !== page; at = at.parent) {
                if (!at.clip)
                    continue
                const r = item.mapToItem(at, 0, 0, item.width, item.height)
                if (r.y < 0 || r.y + r.height > at.height || r.x < 0 || r.x + r.width > at.width)
                    return false
            }
            return true
        }
        let first = null
        for (let at = page.nextItemInFocusChain(true), i = 0; at && isInside(at, page) && i < 500;
             at = at.nextItemInFocusChain(true), ++i) {
            if (at.visible && seen(at))
                return at
            if (!first)
                first = at
            else if (at === first)
                break
        }
        return first
    }
    // The last control of the window that held the keys, and what held them before the
    // now-playing view came over it, given them back after.
    property Item lastKeys: null
    property Item keysBeforeNowPlaying: null
    function settleKeys() {
        if (Shell.tvFrame || serverChooser.active)
            return
        const item = hostWindow ? hostWindow.activeFocusItem : null
        // a page's own root holds no control: the stack gives it the keys as it shows it
        const usable = item && item !== shell && item !== hostWindow.contentItem && item !== routeStack
                       && item !== routeStack.currentItem && item.visible && item.enabled
        if (nowPlaying.open) {
            if (!keysBeforeNowPlaying)
                keysBeforeNowPlaying = lastKeys
            if (usable && (isInside(item, nowPlaying) || !isInside(item, shell)))
                return
            const first = nowPlaying.nextItemInFocusChain(true)
            if (first && isInside(first, nowPlaying))
                first.forceActiveFocus(Qt.TabFocusReason)
            return
        }
        if (keysBeforeNowPlaying) {
            const before = keysBeforeNowPlaying
            keysBeforeNowPlaying = null
            if (!usable && before.visible && before.enabled) {
                before.forceActiveFocus()
                return
            }
        }
        if (usable) {
            if (isInside(item, shell)) {
                lastKeys = item
                // a title-bar button goes out of reach as its page opens (Settings, Back)
                keysWereOnPage = isInside(item, routeStack) || isInside(item, titleBar)
            }
            return
        }
        if (keysWereOnPage && routeStack.currentItem && routeStack.currentItem.visible) {
            const page = routeStack.currentItem
            page.forceActiveFocus()
            // on the control of the page that had them last, or else on its first the user sees
            const focused = hostWindow.activeFocusItem
            if (focused !== null && focused !== page && focused.activeFocusOnTab && isInside(focused, page))
                return
            const first = firstControlInSight(page)
            if (first) {
                first.forceActiveFocus(Qt.TabFocusReason)
                return
            }
        }
        keysWereOnPage = false
        sidebar.focusEntries()
    }
    Connections {
        target: shell.hostWindow
        function onActiveFocusItemChanged() { Qt.callLater(shell.settleKeys) }
    }

    // The picture of the default theme, blurred by the blur setting (a Gaussian sigma, 0 to 100),
    // drawn at the size the window shows it, rounded up to a step, so resizing draws it again only
    // now and then (not at its own size: the default SVG alone would otherwise be a 1920 x 1200
    // bitmap held all along, a custom photo larger still).
    BlurredPicture {
        id: backgroundPicture
        objectName: "backgroundPicture"
        anchors.fill: parent
        visible: Shell.defaultTheme && Shell.backgroundPicture != ""
        source: visible ? Shell.backgroundPicture : ""
        blur: Shell.backgroundBlur
        step: 160
    }
    Rectangle {
        objectName: "baseColor"
        anchors.fill: parent
        color: Shell.baseColor
    }

    ShellTitleBar {
        id: titleBar
        objectName: "shellTitleBar"
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        window: shell.window
        visible: !Shell.tvFrame || serverChooser.active
        actionsShown: !serverChooser.active
    }
    ShellSidebar {
        id: sidebar
        objectName: "shellSidebar"
        anchors.left: parent.left
        anchors.top: titleBar.bottom
        anchors.bottom: parent.bottom
        visible: !Shell.tvFrame
        // under the server chooser or the now-playing view: out of the keyboard's reach
        enabled: !serverChooser.active && !nowPlaying.open
        onSearchEscaped: focusEntries()
    }
    Rectangle {
        objectName: "pageArea"
        enabled: !serverChooser.active && !nowPlaying.open
        anchors.left: Shell.tvFrame ? parent.left : sidebar.right
        anchors.right: parent.right
        anchors.top: Shell.tvFrame ? parent.top : titleBar.bottom
        anchors.bottom: parent.bottom
        radius: Shell.tvFrame ? 0 : 8
        // TV pages are drawn for a dark ground in both themes
        color: Shell.tvFrame ? "black" : Shell.defaultTheme ? "transparent" : AppTheme.surface
        RouteStackHost {
            id: routeStack
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.top: parent.top
            anchors.bottom: playerBar.visible ? playerBar.top : parent.bottom
            clip: true
        }
        // The player bar, under every page but the now-playing page (which has its own controls).
        PlayerBar {
            id: playerBar
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.bottom: parent.bottom
            height: 64
            visible: !Shell.tvFrame && !Shell.router.currentLocation.startsWith("/now_playing")
            backdrop: backgroundPicture
            // a song list in select mode puts its action bar here
            secondControlBar: SelectionBarSlot.bar
        }
    }

    // Opaque, so the page under it does not show through; the title bar stays usable, since the
    // window has no system frame to close or move it by.
    Rectangle {
        objectName: "serverChooserLayer"
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: titleBar.visible ? titleBar.bottom : parent.top
        anchors.bottom: parent.bottom
        visible: serverChooser.active
        color: AppTheme.background
        Loader {
            id: serverChooser
            objectName: "serverChooser"
            anchors.fill: parent
            active: Shell.serverSetup.showSetup
            source: Shell.serverChooserSource
            onActiveChanged: if (!active) Qt.callLater(shell.settleKeys)
        }
    }

    // Over the title bar and the pages, under the popups; it slides in while the flag is set,
    // and holds the keys while it shows.
    FullScreenPlayer {
        id: nowPlaying
        anchors.fill: parent
        window: shell.window
        onVisibleChanged: Qt.callLater(shell.settleKeys)
        onOpenChanged: Qt.callLater(shell.settleKeys)
    }
    FocusFence {
        scope: nowPlaying
        active: nowPlaying.open
    }
    // On a search page its results come right after the search box in the Tab order: Tab goes
    // from the keyword to what it found, and from there on to the sidebar.
    FocusChainSplice {
        anchor: sidebar.searchInput
        block: routeStack.currentItem
        active: !Shell.tvFrame && block !== null && block.objectName === "searchResultPage"
    }
}
