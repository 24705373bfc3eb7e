import QtQuick
import Velorin

// One folder row; a tap opens the folder's song list (not while the list is in multi-select mode).
FocusScope {
    id: tile
    objectName: "folderTile"
    property string folderId
    property string folderName
    property bool enabled: true
    // The row's position in its ListView, for scrolling it into view when it gets the focus.
    property int listIndex: -1
    // TV pages draw on a dark ground in both themes.
    property bool tvLook: false
    readonly property color textColor: tvLook ? "white" : AppTheme.onSurface

    implicitWidth: 600
    width: ListView.view ? ListView.view.width : implicitWidth
    height: Math.max(icon.height, name.implicitHeight) + 16
    activeFocusOnTab: true
    onActiveFocusChanged: {
        if (!activeFocus)
            selectDown = false
        else if (ListView.view)
            ListView.view.positionViewAtIndex(listIndex, ListView.Contain)
    }

    // Covers the whole row, unseen, so the software renderer repaints all of it when the row
    // moves or goes (see SongTile).
    Rectangle {
        objectName: "folderTileExtent"
        anchors.fill: parent
        color: Qt.rgba(0, 0, 0, 1 / 255)
    }

    Rectangle {
        objectName: "folderTileBackground"
        anchors { fill: parent; leftMargin: 8; rightMargin: 8 }
        radius: 8
        color: tapArea.containsMouse || tile.activeFocus
               ? Qt.rgba(tile.textColor.r, tile.textColor.g, tile.textColor.b, tile.tvLook ? 0.16 : 0.05) : "transparent"
    }
    MouseArea {
        id: tapArea
        objectName: "folderTileTapArea"
        anchors.fill: parent
        hoverEnabled: true
        onClicked: if (tile.enabled) SongTiles.openFolder(tile.folderId, tile.folderName)
    }
    // Enter opens the folder; on a TV page a remote's select acts when it is let go, so its
    // key-up does not land on the list it opens.
    property bool selectDown: false
    Keys.onPressed: (event) => {
        event.accepted = TvKeys.isSelect(event.key)
        if (!event.accepted || event.isAutoRepeat)
            return
        if (tile.tvLook)
            tile.selectDown = true
        else if (tile.enabled)
            SongTiles.openFolder(tile.folderId, tile.folderName)
    }
    Keys.onReleased: (event) => {
        event.accepted = tile.tvLook && TvKeys.isSelect(event.key)
        if (event.accepted && !event.isAutoRepeat && tile.selectDown && tile.enabled) {
            tile.selectDown = false
            SongTiles.openFolder(tile.folderId, tile.folderName)
        }
    }

    Text {
        id: icon
        x: 16
        anchors.verticalCenter: parent.verticalCenter
        font.family: AppIcons.fontFamily
        font.pixelSize: 26
        color: tile.tvLook && !AppTheme.dark ? AppTheme.inversePrimary : AppTheme.primary
        text: AppIcons.glyph("folder")
    }
    Text {
        id: name
        objectName: "folderTileName"
        anchors { left: icon.right; leftMargin: 12; right: parent.right; rightMargin: 16; verticalCenter: parent.verticalCenter }
        font.pixelSize: 16
        wrapMode: Text.Wrap
        maximumLineCount: 2
        elide: Text.ElideRight
        textFormat: Text.PlainText
        color: tile.textColor
        text: tile.folderName
    }
}
