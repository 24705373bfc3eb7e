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
    }
    ShellSidebar {
        id: sidebar
        objectName: "shellSidebar"
        anchors.left: parent.left
        anchors.top: titleBar.bottom
        anchors.bottom: parent.bottom
        visible: !Shell.tvFrame
        onSearchEscaped: shell.forceActiveFocus()
    }
    Rectangle {
        objectName: "pageArea"
        anchors.left: Shell.tvFrame ? parent.left : sidebar.right
        anchors.right: parent.right
        anchors.top: Shell.tvFrame ? parent.top : titleBar.bottom
        anchors.bottom: parent.bottom
        radius: Shell.tvFrame ? 0 : 8
        // TV pages are drawn for a dark ground in both themes
        color: Shell.tvFrame ? "black" : Shell.defaultTheme ? "transparent" : AppTheme.surface
        RouteStackHost {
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
        }
    }

    // Over the title bar and the pages, under the popups; it slides in while the flag is set.
    FullScreenPlayer {
        anchors.fill: parent
        window: shell.window
    }
}
