import QtQuick
import QtQuick.Controls
import Velorin

// Route "/" in TV mode: five pages side by side under a floating tab bar, driven by the
// arrow, select and back keys of a remote. The shell opens on Discover.
FocusScope {
    id: shell
    objectName: "tvShell"
    // Pages of the tabs, by objectName, for tests and the key journey.
    readonly property var pageScopes: [playingPage, discoverPage, librariesPage, searchPage, settingsPage]
    readonly property real tabBarHeight: tabBar.height + 2 * tabBarMargin
    readonly property real tabBarMargin: 16
    property alias controller: controller
    // A home model of its own for the Discover page (tests); none: the app-wide one.
    property QtObject homeModel: null

    TvShellController {
        id: controller
        objectName: "tvShellController"
        // the tab shown, when the shell is built again under pages that were opened over it
        PageState.keeps: ["currentIndex"]
        PageState.onRestored: {
            shell.tabSetBack = true
            shell.takeKeys()
        }
        window: shell.Window.window
        onFocusTabBarRequested: tabBar.forceActiveFocus()
        onFocusPageRequested: shell.pageScopes[controller.currentIndex].forceActiveFocus()
    }

    // The remote's keys come here whenever the shell is the page shown; the sign-in page over
    // the window keeps them until it goes. They go to the tab shown: the shell built again
    // shows the tab it kept.
    // (not before the tab it kept is set back: the keys would go to another tab's page)
    property bool tabSetBack: false
    function takeKeys() {
        if (Shell.serverSetup.showSetup || !shell.tabSetBack)
            return
        shell.forceActiveFocus()
        if (!shell.pageScopes[controller.currentIndex].activeFocus && !tabBar.activeFocus)
            shell.pageScopes[controller.currentIndex].forceActiveFocus()
    }
    StackView.onActivated: shell.takeKeys()
    Connections {
        target: Shell.serverSetup
        function onChanged() { shell.takeKeys() }
    }

    function pageKey(key) {
        return controller.pageKey(key, tabBar.activeFocus)
    }
    // Sets the shell's inputs on a page it loads by name, those the page declares.
    function offer(page, values) {
        for (const name in values) {
            if (page[name] !== undefined)
                page[name] = values[name]
        }
    }

    Rectangle {
        anchors.fill: parent
        color: "black"
        opacity: 0.6
    }

    Item {
        id: strip
        anchors.fill: parent
        clip: true
        // Pages stand at fixed places: a Row would close the gaps of the hidden ones and
        // shift the shown page out of sight.
        Item {
            id: pages
            x: -controller.currentIndex * shell.width
            width: 5 * shell.width
            height: parent.height
            Behavior on x { NumberAnimation { id: slide; duration: 250; easing.type: Easing.OutCubic } }

            TvShellPage {
                id: playingPage
                objectName: "tvShellPage_0"
                tabIndex: 0
                x: tabIndex * shell.width
                width: shell.width
                height: shell.height
                visible: controller.currentIndex === tabIndex || slide.running
                keyCallback: shell.pageKey
                Loader {
                    id: nowPlaying
                    objectName: "tvNowPlayingSlot"
                    anchors.fill: parent
                    focus: true
                    source: controller.nowPlayingSource
                    onLoaded: {
                        // the loader is a focus scope: the page takes the focus it is given
                        item.focus = true
                        shell.offer(item, { embedded: true, topInset: shell.tabBarHeight,
                                            hideTabBar: (hidden) => controller.hideTabBar(hidden),
                                            focusTabBar: () => tabBar.forceActiveFocus() })
                        if (item.immersiveChanged)
                            item.immersiveChanged.connect((on) => controller.hideTabBar(on))
                        if (item.exitUp)
                            item.exitUp.connect(() => tabBar.forceActiveFocus())
                        // bound here, once: a Binding whose "when" reads the page loops
                        if (item.isCurrent !== undefined)
                            item.isCurrent = Qt.binding(() => controller.currentIndex === 0)
                    }
                }
            }
            TvShellPage {
                id: discoverPage
                objectName: "tvShellPage_1"
                tabIndex: 1
                x: tabIndex * shell.width
                width: shell.width
                height: shell.height
                focus: true
                visible: controller.currentIndex === tabIndex || slide.running
                keyCallback: shell.pageKey
                TvHomePage {
                    anchors.fill: parent
                    focus: true
                    model: shell.homeModel
                    topInset: shell.tabBarHeight
                    onEdgeKey: (key) => shell.pageKey(key)
                }
            }
            TvShellPage {
                id: librariesPage
                objectName: "tvShellPage_2"
                tabIndex: 2
                x: tabIndex * shell.width
                width: shell.width
                height: shell.height
                visible: controller.currentIndex === tabIndex || slide.running
                keyCallback: shell.pageKey
                TvLibrariesTab {
                    anchors.fill: parent
                    focus: true
                    current: controller.currentIndex === librariesPage.tabIndex
                    topInset: shell.tabBarHeight
                    keyCallback: (event) => shell.pageKey(event.key)
                }
            }
            TvShellPage {
                id: searchPage
                objectName: "tvShellPage_3"
                tabIndex: 3
                x: tabIndex * shell.width
                width: shell.width
                height: shell.height
                visible: controller.currentIndex === tabIndex || slide.running
                keyCallback: shell.pageKey
                Loader {
                    objectName: "tvSearchSlot"
                    anchors.fill: parent
                    focus: true
                    source: controller.searchSource
                    onLoaded: {
                        item.focus = true
                        shell.offer(item, { topInset: shell.tabBarHeight,
                                            keyCallback: (event) => shell.pageKey(event.key),
                                            onEdgeKey: (key) => shell.pageKey(key) })
                    }
                }
            }
            TvShellPage {
                id: settingsPage
                objectName: "tvShellPage_4"
                tabIndex: 4
                x: tabIndex * shell.width
                width: shell.width
                height: shell.height
                visible: controller.currentIndex === tabIndex || slide.running
                keyCallback: shell.pageKey
                TvSettingsTab {
                    anchors.fill: parent
                    focus: true
                    topInset: shell.tabBarHeight
                    pageSource: controller.settingsSource
                    onEdgeKey: (key) => shell.pageKey(key)
                }
            }
        }
    }

    FloatingTabBar {
        id: tabBar
        objectName: "tvTabBar"
        anchors.horizontalCenter: parent.horizontalCenter
        y: controller.tabBarHidden ? -height - shell.tabBarMargin : shell.tabBarMargin
        Behavior on y { NumberAnimation { duration: 200 } }
        titles: controller.tabTitles
        backdrop: strip
        onCurrentIndexChanged: controller.currentIndex = currentIndex
        onKey: (key) => controller.tabBarKey(key)
        onBack: controller.tabBarBack()
    }

    Binding {
        target: tabBar
        property: "currentIndex"
        value: controller.currentIndex
    }

    HomeLoadingIndicator {
        objectName: "tvHomeLoading"
        anchors.right: parent.right
        anchors.rightMargin: 32
        anchors.verticalCenter: tabBar.verticalCenter
    }
}
