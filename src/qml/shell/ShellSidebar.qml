import QtQuick
import QtQuick.Window
import QtQuick.Controls
import Velorin

// The navigation pane: library and personal entries, the playlists under their expander, and
// the running background task at the foot. The entries are one stop of the keyboard's Tab:
// Up and Down walk them, Enter opens one (Space stays the window's play and pause).
Item {
    id: pane
    readonly property var sidebar: Shell.sidebar
    property bool playlistsOpen: true
    width: 220
    // The search box gave the keyboard back.
    signal searchEscaped()
    function focusSearch() { searchBox.focusField() }
    readonly property alias searchInput: searchBox.input
    // The keys to the entries, on the current one.
    function focusEntries() { list.forceActiveFocus() }

    SearchBox {
        id: searchBox
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        onEscaped: pane.searchEscaped()
    }

    readonly property var glyphs: ({
        "/": "home", "/songs/all": "music_note", "/albums": "album", "/artists": "person",
        "/folders": "folder", "/genres": "category", "/songs/favorites": "favorite",
        "/songs/local": "computer", "/downloads": "file_download"
    })

    // A plain column, not a list view: a view is a focus scope, and Tab onto it would go back
    // to the button in it that had the keys last instead of to the entries.
    Flickable {
        id: list
        objectName: "sidebarList"
        anchors.fill: parent
        anchors.topMargin: searchBox.height
        anchors.bottomMargin: footer.height
        clip: true
        contentHeight: rows.height
        boundsBehavior: Flickable.StopAtBounds
        activeFocusOnTab: true
        readonly property alias count: rowRepeater.count
        // the entry the keys are on; the arrows below move it, without modifiers (Ctrl and Alt
        // with the arrows are the window's)
        property int currentIndex: -1

        // A row the keys can stop on: an entry, shown (playlists hide with their expander).
        function canStop(i) {
            const rows = pane.sidebar.entries
            return i >= 0 && i < rows.length && !rows[i].header && (rows[i].position < 10 || pane.playlistsOpen)
        }
        function rowOf(position) {
            const rows = pane.sidebar.entries
            for (let i = 0; i < rows.length; ++i)
                if (rows[i].position === position && !rows[i].header)
                    return i
            return -1
        }
        function step(from, by) {
            for (let i = from + by; i >= 0 && i < count; i += by)
                if (canStop(i))
                    return i
            return from
        }
        function moveTo(i) {
            if (!canStop(i))
                return
            currentIndex = i
            const row = rowRepeater.itemAt(i)
            if (!row)
                return
            if (row.y < contentY)
                contentY = row.y
            else if (row.y + row.height > contentY + height)
                contentY = Math.min(row.y + row.height - height, Math.max(0, contentHeight - height))
        }
        function activateCurrent() {
            if (!canStop(currentIndex))
                return
            const entry = pane.sidebar.entries[currentIndex]
            if (entry.expander)
                pane.playlistsOpen = !pane.playlistsOpen
            else
                pane.sidebar.activate(entry.position)
        }
        // the keys come to the entry of the page shown, unless they walked elsewhere before
        onActiveFocusChanged: if (activeFocus && !canStop(currentIndex)) moveTo(rowOf(pane.sidebar.selectedIndex))
        onCountChanged: if (activeFocus && !canStop(currentIndex)) moveTo(rowOf(pane.sidebar.selectedIndex))
        Keys.onPressed: (event) => {
            if (event.modifiers & (Qt.ControlModifier | Qt.AltModifier | Qt.MetaModifier))
                return
            switch (event.key) {
            case Qt.Key_Up: moveTo(step(currentIndex, -1)); break
            case Qt.Key_Down: moveTo(step(currentIndex, 1)); break
            case Qt.Key_Home: moveTo(step(-1, 1)); break
            case Qt.Key_End: moveTo(step(count, -1)); break
            case Qt.Key_Return:
            case Qt.Key_Enter:
                if (!event.isAutoRepeat)
                    activateCurrent()
                break
            default:
                return
            }
            event.accepted = true
        }
        Column {
            id: rows
            width: list.width
            Repeater {
                id: rowRepeater
                model: pane.sidebar.entries
                delegate: Item {
                    id: row
                    required property var modelData
                    required property int index
                    readonly property int position: modelData.position
                    readonly property bool isPlaylist: position >= 10
                    readonly property bool selected: pane.sidebar.selectionVisible && pane.sidebar.selectedIndex === position
                    width: list.width
                    visible: !isPlaylist || pane.playlistsOpen
                    height: visible ? (modelData.header ? 34 : 38) : 0

                    Text {
                        visible: row.modelData.header
                        anchors.left: parent.left
                        anchors.leftMargin: 16
                        anchors.bottom: parent.bottom
                        anchors.bottomMargin: 6
                        text: row.modelData.title
                        font.pixelSize: 12
                        color: AppTheme.onSurfaceVariant
                    }
                    ShellIconButton {
                        objectName: "libraryStatusButton"
                        visible: row.modelData.header && row.modelData.title === pane.sidebar.entries[1].title
                        anchors.right: parent.right
                        anchors.rightMargin: 8
                        anchors.bottom: parent.bottom
                        width: 26
                        height: 26
                        glyph: AppIcons.glyph("settings")
                        tip: pane.sidebar.statusTooltip
                        onClicked: pane.sidebar.openLibrarySettings()
                    }
                    Rectangle {
                        objectName: "sidebarEntry_" + row.position
                        visible: !row.modelData.header
                        anchors.fill: parent
                        anchors.leftMargin: 6
                        anchors.rightMargin: 6
                        anchors.topMargin: 2
                        anchors.bottomMargin: 2
                        radius: 5
                        color: row.selected ? Qt.rgba(0.5, 0.5, 0.5, 0.22)
                                            : (hover.hovered ? Qt.rgba(0.5, 0.5, 0.5, 0.1) : "transparent")
                        HoverHandler { id: hover }
                        FocusRing {
                            target: list
                            active: list.activeFocus && list.currentIndex === row.index
                            radius: 5
                        }
                        Rectangle {
                            visible: row.selected
                            width: 3
                            height: 16
                            radius: 1.5
                            anchors.left: parent.left
                            anchors.verticalCenter: parent.verticalCenter
                            color: AppTheme.primary
                        }
                        Text {
                            id: icon
                            anchors.left: parent.left
                            anchors.leftMargin: 12
                            anchors.verticalCenter: parent.verticalCenter
                            font.family: AppIcons.fontFamily
                            font.pixelSize: 18
                            color: AppTheme.onSurface
                            text: row.modelData.expander ? AppIcons.glyph("queue_music")
                                  : AppIcons.glyph(pane.glyphs[row.modelData.key] || "queue_music")
                        }
                        Text {
                            anchors.left: icon.right
                            anchors.leftMargin: 12
                            anchors.right: parent.right
                            anchors.rightMargin: row.modelData.expander ? 36 : 8
                            anchors.verticalCenter: parent.verticalCenter
                            text: row.modelData.title
                            textFormat: Text.PlainText
                            elide: Text.ElideRight
                            font.pixelSize: 14
                            color: AppTheme.onSurface
                        }
                        MouseArea {
                            anchors.fill: parent
                            onClicked: {
                                list.currentIndex = row.index
                                list.activateCurrent()
                            }
                        }
                        ShellIconButton {
                            objectName: "playlistMenuButton"
                            visible: row.modelData.expander
                            anchors.right: parent.right
                            anchors.verticalCenter: parent.verticalCenter
                            width: 30
                            height: 30
                            glyph: AppIcons.glyph("more_vert")
                            onClicked: if (pane.sidebar.openPlaylistMenu()) menu.popup(this, width / 2, 0)
                        }
                    }
                }
            }
        }
    }

    Menu {
        id: menu
        objectName: "playlistMenu"
        // as wide as its longest entry: a fixed width cut "Synchronize playlists data"
        width: {
            let widest = 0
            for (let i = 0; i < count; ++i) {
                const item = itemAt(i)
                if (item)
                    widest = Math.max(widest, item.implicitWidth)
            }
            return Math.max(implicitWidth, widest + leftPadding + rightPadding)
        }
        // opened from the keyboard, it shows where the keys are from the start
        onOpened: if (KeyboardFocus.shown) currentIndex = 0
        Repeater {
            model: pane.sidebar.playlistMenu
            delegate: MenuItem {
                required property var modelData
                objectName: "playlistMenuItem_" + modelData.key
                text: modelData.title
                height: modelData.key === "" ? 9 : implicitHeight
                enabled: modelData.key !== "" && modelData.enabled !== false
                onTriggered: pane.sidebar.choosePlaylistMenu(modelData.key)
            }
        }
    }

    // The running background task (the download queue aside): its text over a moving bar.
    Item {
        id: footer
        objectName: "backgroundTaskIndicator"
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        anchors.margins: 12
        visible: BackgroundTaskBoard.indicatorShown
        height: visible ? taskText.implicitHeight + 4 + 4.5 : 0
        Text {
            id: taskText
            objectName: "backgroundTaskText"
            width: parent.width
            text: BackgroundTaskBoard.indicatorText
            wrapMode: Text.Wrap
            maximumLineCount: 2
            elide: Text.ElideRight
            textFormat: Text.PlainText
            font.pixelSize: 12
            color: AppTheme.onSurface
            opacity: 0.6
        }
        // A strip that sweeps across for as long as the task runs. It steps once for every frame
        // the window draws, by a pixel at least, so no frame of a running task (whatever else
        // asked for it) repeats the last one; it never leaves the track (a frame of an empty
        // track looks like the previous one) and moves at an even pace.
        Rectangle {
            id: track
            objectName: "backgroundTaskProgress"
            anchors { left: parent.left; right: parent.right; top: taskText.bottom; topMargin: 4 }
            height: 4.5
            radius: 2
            color: AppTheme.surfaceVariant
            clip: true
            // the time of the last step (ms), 0 before the first
            property real stepped: 0
            Rectangle {
                id: strip
                objectName: "backgroundTaskProgressStrip"
                width: Math.max(8, track.width * 0.3)
                height: parent.height
                x: 2 - width
                radius: 2
                color: AppTheme.primary
            }
            Connections {
                target: footer.visible && track.width > 0 ? footer.Window.window : null
                function onAfterAnimating() {
                    const now = Date.now()
                    const first = 2 - strip.width
                    const last = track.width - 2
                    const span = last - first
                    // one sweep in 1.2 s
                    const step = Math.max(1, Math.min(span / 4, (track.stepped > 0 ? now - track.stepped : 16) * span / 1200))
                    track.stepped = now
                    const next = strip.x + step
                    strip.x = next > last ? first + (next - last) : next
                }
            }
            onVisibleChanged: stepped = 0
        }
        MouseArea {
            objectName: "backgroundTaskTapArea"
            anchors.fill: parent
            cursorShape: Qt.PointingHandCursor
            onClicked: BackgroundTaskBoard.tapIndicator()
        }
    }
}
