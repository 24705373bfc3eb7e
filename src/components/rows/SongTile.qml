import QtQuick
import Velorin

// One song row. What it shows and which taps count are decided by SongTiles (C++); the page
// owns selection, playback and the song menu through the signals.
FocusScope {
    id: tile
    objectName: "songTile"
    required property songTileLook look
    // The list is a playlist; handed to the song menu.
    property bool inPlaylist: false
    // The song menu shown by the more-actions button, a right click and the menu key; it
    // finishes with the chosen action. The program's song menu unless a page gives its own.
    property var songMenu: "SongDetailPanel"
    // A tap that counts (play, or toggle the selection in multi-select mode); Ctrl and Shift
    // clicks always count, for the list's desktop selection.
    signal tapped()
    // The keyboard modifiers of the last tap (Qt.KeyboardModifiers).
    property int tapModifiers: 0
    // Takes the song menu's chosen action: an object that outlives this row (the page's
    // controller) with songMenuAction(action, row, itemId). The list may make its rows again
    // while the menu is open (a reload after a playlist changed), and a choice handed back
    // through this row would be lost with it.
    property QtObject menuActions: null

    // TV pages draw on a dark ground in both themes and show where the remote's focus is.
    property bool tvLook: false
    // the light scheme's accent for a dark ground is its inverse primary
    readonly property color accentColor: tvLook && !AppTheme.dark ? AppTheme.inversePrimary : AppTheme.primary
    readonly property color textColor: tvLook ? "white" : AppTheme.onSurface
    readonly property color stateColor: look.stateTone === "orange" ? "#FF9800" : accentColor

    function toneColor(tone) {
        switch (tone) {
        case "accent": return accentColor
        case "orange": return "#FF9800"
        case "green": return "#4CAF50"
        case "grey": return "#9E9E9E"
        }
        return textColor
    }

    function openMenu() {
        if (!songMenu || look.itemId === "")
            return
        // what the choice needs is taken now: this row may be gone when it comes
        const itemId = look.itemId
        const row = tile.listIndex
        const actions = tile.menuActions
        const result = PopupLayer.show(songMenu, { songId: itemId, inPlaylist: tile.inPlaylist })
        result.completed.connect(function() {
            if (result.hasValue && actions)
                actions.songMenuAction(result.value, row, itemId)
        })
    }

    implicitWidth: 600
    implicitHeight: 64
    width: ListView.view ? ListView.view.width : implicitWidth
    height: 64
    activeFocusOnTab: true
    Keys.onMenuPressed: tile.openMenu()
    // Shift+F10 is the menu key of keyboards without one
    Keys.onPressed: (event) => {
        if (event.key === Qt.Key_F10 && (event.modifiers & Qt.ShiftModifier)) {
            tile.openMenu()
            event.accepted = true
        }
    }
    // Enter acts as a click on the focused row, with its modifiers; on a TV page a remote's select
    // acts when it is let go.
    Keys.onReturnPressed: (event) => {
        if (!tile.tvLook) { tile.tapModifiers = event.modifiers; tile.tapped() } else if (!event.isAutoRepeat) tile.selectDown = true
    }
    Keys.onEnterPressed: (event) => {
        if (!tile.tvLook) { tile.tapModifiers = event.modifiers; tile.tapped() } else if (!event.isAutoRepeat) tile.selectDown = true
    }
    // (only a press that also went down on this row: not the key-up of a choice made elsewhere)
    property bool selectDown: false
    Keys.onSelectPressed: (event) => { if (!event.isAutoRepeat) tile.selectDown = true }
    Keys.onReleased: (event) => {
        event.accepted = tile.tvLook && TvKeys.isSelect(event.key)
        if (event.accepted && !event.isAutoRepeat && tile.selectDown) {
            tile.selectDown = false
            tile.tapped()
        }
    }
    onActiveFocusChanged: {
        if (!activeFocus)
            selectDown = false
        else if (ListView.view)
            ListView.view.positionViewAtIndex(listIndex, ListView.Contain)
    }
    // The row's position in its ListView, for scrolling it into view when it gets the focus.
    property int listIndex: -1
    // The rows of the list: the number column is as wide as the list's longest row number, so
    // every row's title starts at the same place.
    property int rowCount: 0
    TextMetrics {
        id: longestNumber
        font.pixelSize: 14
        text: String(Math.max(1, tile.rowCount))
    }

    // Covers the whole row, unseen. Qt's software renderer (the program's where the processor
    // draws OpenGL) repaints only the rectangles it keeps for what items draw, and those of a
    // title's glyphs fall short of all the glyphs paint: without one item covering the row, the
    // tops of the title shown here before stayed beside the next song's title after a scroll.
    Rectangle {
        objectName: "songTileExtent"
        anchors.fill: parent
        color: Qt.rgba(0, 0, 0, 1 / 255)
    }

    Rectangle {
        objectName: "songTileBackground"
        anchors { fill: parent; leftMargin: 8; rightMargin: 8 }
        radius: tile.activeFocus || tapArea.containsMouse ? 8 : 0
        color: tile.tvLook && tile.activeFocus ? Qt.rgba(1, 1, 1, 0.16)
             : look.current ? Qt.rgba(0, 0, 0, 0.12)
             : tapArea.containsMouse ? Qt.rgba(textColor.r, textColor.g, textColor.b, 0.05) : "transparent"
    }

    // (a TV row shows its focus on its ground)
    FocusRing {
        active: tile.activeFocus && !tile.tvLook
        anchors.leftMargin: 8
        anchors.rightMargin: 8
        radius: 8
    }

    MouseArea {
        id: tapArea
        objectName: "songTileTapArea"
        anchors.fill: parent
        hoverEnabled: true
        acceptedButtons: Qt.LeftButton | Qt.RightButton
        onClicked: (mouse) => {
            tile.tapModifiers = mouse.modifiers
            if (mouse.button === Qt.RightButton)
                tile.openMenu()
            else if ((mouse.modifiers & (Qt.ControlModifier | Qt.ShiftModifier))
                     || SongTiles.tapResponds(false, look.leading === "checkBox", look.available))
                tile.tapped()
        }
        onDoubleClicked: (mouse) => {
            tile.tapModifiers = mouse.modifiers
            if (mouse.button === Qt.LeftButton && !(mouse.modifiers & (Qt.ControlModifier | Qt.ShiftModifier))
                && SongTiles.tapResponds(true, look.leading === "checkBox", look.available))
                tile.tapped()
        }
    }

    Row {
        anchors { fill: parent; leftMargin: 16; rightMargin: 16 }
        spacing: 8

        Item {
            id: leading
            width: Math.max(30, Math.ceil(longestNumber.advanceWidth) + 2)
            height: parent.height

            Text {
                objectName: "songTileCheckBox"
                visible: look.leading === "checkBox"
                anchors.centerIn: parent
                font.family: AppIcons.fontFamily
                font.pixelSize: 22
                color: accentColor
                text: AppIcons.glyph(look.selected ? "check_box" : "check_box_outline_blank")
                MouseArea {
                    anchors.fill: parent
                    anchors.margins: -4
                    onClicked: (mouse) => {
                        tile.tapModifiers = mouse.modifiers
                        if (SongTiles.tapResponds(false, true, look.available, true))
                            tile.tapped()
                    }
                }
            }
            Text {
                id: equaliser
                objectName: "songTileNowPlaying"
                visible: look.leading === "nowPlaying"
                anchors.centerIn: parent
                font.family: AppIcons.fontFamily
                font.pixelSize: 20
                color: accentColor
                text: AppIcons.glyph("equalizer")
                SequentialAnimation on opacity {
                    running: equaliser.visible && look.animatedEqualiser
                    loops: Animation.Infinite
                    NumberAnimation { from: 1; to: 0.35; duration: 500 }
                    NumberAnimation { from: 0.35; to: 1; duration: 500 }
                }
            }
            Text {
                id: number
                objectName: "songTileIndex"
                visible: look.leading === "rowNumber"
                anchors.centerIn: parent
                width: parent.width
                horizontalAlignment: Text.AlignHCenter
                font.pixelSize: 14
                fontSizeMode: Text.HorizontalFit
                minimumPixelSize: 9
                textFormat: Text.PlainText
                color: toneColor(look.indexTone)
                text: look.indexText
            }
            Rectangle {
                objectName: "songTileDiscBadge"
                visible: number.visible && look.discBadge !== ""
                anchors { left: number.horizontalCenter; leftMargin: 3; bottom: number.top; bottomMargin: -4 }
                width: Math.max(14, badgeText.implicitWidth + 6)
                height: 14
                radius: 7
                color: Qt.rgba(accentColor.r, accentColor.g, accentColor.b, 0.5)
                Text {
                    id: badgeText
                    anchors.centerIn: parent
                    font.pixelSize: 9
                    color: "white"
                    textFormat: Text.PlainText
                    text: look.discBadge
                }
            }
        }

        Column {
            id: main
            anchors.verticalCenter: parent.verticalCenter
            width: parent.width - leading.width - (more.visible ? more.width + parent.spacing : 0) - parent.spacing
            spacing: 4

            Text {
                objectName: "songTileTitle"
                width: parent.width
                font.pixelSize: 16
                elide: Text.ElideRight
                maximumLineCount: 1
                textFormat: Text.PlainText
                color: toneColor(look.titleTone)
                text: look.title
            }
            Row {
                width: parent.width
                spacing: 4
                height: 16
                Text {
                    objectName: "songTileStarred"
                    visible: look.starredMark
                    anchors.verticalCenter: parent.verticalCenter
                    font.family: AppIcons.fontFamily
                    font.pixelSize: 12
                    color: "#F44336"
                    text: AppIcons.glyph("favorite")
                }
                Text {
                    objectName: "songTileCached"
                    visible: look.cachedMark
                    anchors.verticalCenter: parent.verticalCenter
                    font.family: AppIcons.fontFamily
                    font.pixelSize: 12
                    color: "#4CAF50"
                    text: AppIcons.glyph("offline_pin")
                }
                Rectangle {
                    id: tag
                    objectName: "songTileFormatTag"
                    visible: look.formatTag !== ""
                    anchors.verticalCenter: parent.verticalCenter
                    width: tagText.implicitWidth + 8
                    height: 15
                    radius: 6
                    color: "transparent"
                    border.width: 1
                    border.color: look.stateTone === "orange"
                                  ? "#FF9800" : Qt.rgba(accentColor.r, accentColor.g, accentColor.b, 0.7)
                    Text {
                        id: tagText
                        objectName: "songTileFormatText"
                        anchors.centerIn: parent
                        font.pixelSize: 10
                        textFormat: Text.PlainText
                        color: stateColor
                        text: look.formatTag
                    }
                }
                Text {
                    objectName: "songTileSubtitle"
                    anchors.verticalCenter: parent.verticalCenter
                    width: parent.width - x
                    font.pixelSize: 12
                    elide: Text.ElideRight
                    maximumLineCount: 1
                    textFormat: Text.PlainText
                    color: Qt.rgba(textColor.r, textColor.g, textColor.b, 0.65)
                    text: look.subtitle
                }
            }
        }

        // A plain mouse area, not a control: a long list builds one per row while it scrolls.
        MouseArea {
            id: more
            objectName: "songTileMore"
            visible: look.menuButton
            anchors.verticalCenter: parent.verticalCenter
            width: 36
            height: 36
            hoverEnabled: true
            Rectangle {
                anchors.fill: parent
                radius: 18
                color: more.containsMouse ? Qt.rgba(textColor.r, textColor.g, textColor.b, 0.08) : "transparent"
            }
            Text {
                anchors.centerIn: parent
                font.family: AppIcons.fontFamily
                font.pixelSize: 20
                color: textColor
                text: AppIcons.glyph("more_vert")
            }
            onClicked: tile.openMenu()
        }
    }
}
