import QtQuick
import Velorin

// The TV search pane's results, in one vertical scroll: a row of artists, a row of albums and
// the songs. Up and Down move between the sections and the songs, Left and Right along a row;
// Up from the first section leaves the results (`leaveUp`).
FocusScope {
    id: results
    objectName: "tvSearchResults"
    property SearchResultPageController search
    readonly property bool hasEntries: search && (search.artists.length > 0 || search.albums.length > 0
                                                   || (search.songs && search.songs.count > 0))
    signal leaveUp()

    readonly property var sections: [artistRow, albumRow, songColumn].filter((s) => s.visible)
    function moveSection(from, step) {
        const list = sections
        const at = list.indexOf(from)
        const next = at + step
        if (next < 0) {
            results.leaveUp()
            return true
        }
        if (next >= list.length)
            return false
        list[next].forceActiveFocus()
        return true
    }
    onActiveFocusChanged: {
        if (activeFocus && sections.length > 0 && !artistRow.activeFocus && !albumRow.activeFocus && !songColumn.activeFocus)
            sections[0].forceActiveFocus()
    }
    // the focused element scrolls into view, aligned with the end of the view
    function reveal(item) {
        const y = item.mapToItem(content, 0, 0).y
        const bottom = y + item.height
        if (bottom > flick.contentY + flick.height)
            flick.contentY = Math.min(bottom - flick.height, flick.contentHeight - flick.height)
        else if (y < flick.contentY)
            flick.contentY = Math.max(0, y)
    }

    Flickable {
        id: flick
        anchors.fill: parent
        clip: true
        contentHeight: content.height
        boundsBehavior: Flickable.StopAtBounds
        Column {
            id: content
            width: flick.width
            spacing: 16

            Text {
                visible: artistRow.visible
                font.pixelSize: 22; font.bold: true; color: "white"
                text: results.search ? results.search.artistsText : ""
            }
            ListView {
                id: artistRow
                objectName: "tvSearchArtists"
                visible: results.search && results.search.artists.length > 0
                width: parent.width
                height: visible ? 190 : 0
                orientation: ListView.Horizontal
                spacing: 16
                clip: true
                highlightMoveDuration: 0
                model: results.search ? results.search.artists : []
                Keys.onUpPressed: (event) => { event.accepted = results.moveSection(artistRow, -1) }
                Keys.onDownPressed: (event) => { event.accepted = results.moveSection(artistRow, 1) }
                onActiveFocusChanged: if (activeFocus) results.reveal(artistRow)
                delegate: TvCoverCard {
                    required property var modelData
                    required property int index
                    readonly property int tvIndex: index
                    objectName: "tvSearchArtist_" + index
                    focus: ListView.isCurrentItem
                    title: modelData.name
                    cover: modelData.cover
                    cardWidth: 140
                    cornerRadius: 100
                    fit: Image.PreserveAspectCrop
                    onTapped: results.search.tapArtist(index)
                }
            }

            Text {
                visible: albumRow.visible
                font.pixelSize: 22; font.bold: true; color: "white"
                text: results.search ? results.search.albumsText : ""
            }
            ListView {
                id: albumRow
                objectName: "tvSearchAlbums"
                visible: results.search && results.search.albums.length > 0
                width: parent.width
                height: visible ? 210 : 0
                orientation: ListView.Horizontal
                spacing: 16
                clip: true
                highlightMoveDuration: 0
                model: results.search ? results.search.albums : []
                Keys.onUpPressed: (event) => { event.accepted = results.moveSection(albumRow, -1) }
                Keys.onDownPressed: (event) => { event.accepted = results.moveSection(albumRow, 1) }
                onActiveFocusChanged: if (activeFocus) results.reveal(albumRow)
                delegate: TvCoverCard {
                    required property var modelData
                    required property int index
                    readonly property int tvIndex: index
                    objectName: "tvSearchAlbum_" + index
                    focus: ListView.isCurrentItem
                    title: modelData.title
                    subtitle: modelData.subtitle
                    cover: modelData.cover
                    cardWidth: 140
                    onTapped: results.search.tapAlbum(index)
                }
            }

            Text {
                visible: songColumn.visible
                font.pixelSize: 22; font.bold: true; color: "white"
                text: results.search ? results.search.songsText : ""
            }
            FocusScope {
                id: songColumn
                objectName: "tvSearchSongs"
                visible: results.search && results.search.songs && results.search.songs.count > 0
                width: parent.width
                height: visible ? songs.height : 0
                property int current: 0
                onActiveFocusChanged: {
                    if (activeFocus && tiles.count > 0 && !songs.activeFocus)
                        tiles.itemAt(Math.min(current, tiles.count - 1)).forceActiveFocus()
                }
                Keys.onPressed: (event) => {
                    if (event.key === Qt.Key_Up) {
                        if (current > 0) {
                            current -= 1
                            tiles.itemAt(current).forceActiveFocus()
                            event.accepted = true
                        } else {
                            event.accepted = results.moveSection(songColumn, -1)
                        }
                    } else if (event.key === Qt.Key_Down && current < tiles.count - 1) {
                        current += 1
                        tiles.itemAt(current).forceActiveFocus()
                        event.accepted = true
                    }
                }
                Column {
                    id: songs
                    width: parent.width
                    Repeater {
                        id: tiles
                        model: results.search ? results.search.songs : null
                        delegate: SongTile {
                            id: songTile
                            required property int index
                            readonly property int tvIndex: index
                            objectName: "tvSearchSong_" + index
                            tvLook: true
                            width: songs.width
                            listIndex: index
                            look: { results.search.rowsRevision; return results.search.lookAt(index) }
                            onActiveFocusChanged: if (activeFocus) { songColumn.current = index; results.reveal(songTile) }
                            onTapped: results.search.tapSong(index)
                        }
                    }
                }
            }
        }
    }
}
