import QtQuick
import Velorin

// The playing song's similar songs as a row of TV song cards. Right and Left move the selected
// card (Left on the first scrolls back to the start, Right on the last does nothing); every other
// key the cards leave goes to `leave`. A new playing song starts the row at its first card.
FocusScope {
    id: row
    objectName: "tvSimilarSongsRow"
    property bool replaceRoute: false
    property TvSimilarSongsList songs: TvSimilarSongsList {}
    signal leave(int key)

    function focusCard(index) {
        cards.positionViewAtIndex(index, ListView.Contain)
        const entry = cards.itemAtIndex(index)
        if (entry)
            entry.forceActiveFocus()
    }
    onActiveFocusChanged: if (activeFocus && cards.count > 0) focusCard(songs.currentIndex)
    Connections {
        target: row.songs
        function onRewound() { Qt.callLater(() => { cards.contentX = cards.originX }) }
    }

    Keys.onPressed: (event) => {
        if (event.key === Qt.Key_Right) {
            if (songs.currentIndex < cards.count - 1) {
                songs.currentIndex += 1
                focusCard(songs.currentIndex)
            }
        } else if (event.key === Qt.Key_Left) {
            if (songs.currentIndex === 0) {
                cards.contentX = cards.originX
            } else {
                songs.currentIndex -= 1
                focusCard(songs.currentIndex)
            }
        } else {
            row.leave(event.key)
        }
        event.accepted = true
    }

    ListView {
        id: cards
        objectName: "tvSimilarCards"
        anchors.fill: parent
        orientation: ListView.Horizontal
        spacing: 16
        clip: true
        model: row.songs
        keyNavigationEnabled: false
        delegate: TvSongCard {
            objectName: "tvSimilarCard" + index
            item: model.item
            height: cards.height
            width: cardWidth > 0 ? cardWidth : cards.height * 0.75
            playable: true
            selected: index === row.songs.currentIndex
            replaceRoute: row.replaceRoute
            onPlay: row.songs.play(index)
        }
    }
}
