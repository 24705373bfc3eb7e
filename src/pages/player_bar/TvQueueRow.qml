import QtQuick
import Velorin

// The TV form of the play queue: one row of song cards in play order that the remote moves
// through. Right and left move the focused card (left on the first card scrolls the row
// back to its start); every other key the cards leave unhandled goes to `leave`, for the page
// to decide. A card pressed plays its song, or toggles play and pause when it is the playing one.
FocusScope {
    id: row
    objectName: "tvQueueRow"
    // The TV song card, given `item` (QueueItem), `selected`, `replaceRoute` and `cardIndex`;
    // it calls `row.play(cardIndex)` when its cover is pressed.
    property Component card: null
    property bool replaceRoute: false
    property PlayQueueList queue: PlayQueueList {}
    property int focusedIndex: 0
    readonly property alias list: cards
    signal leave(int key)

    function play(index) { queue.tap(index) }
    function focusCard(index) {
        const entry = cards.itemAtIndex(index)
        if (entry) {
            entry.forceActiveFocus()
            cards.positionViewAtIndex(index, ListView.Contain)
        } else {
            cards.positionViewAtIndex(index, ListView.Contain)
            const later = cards.itemAtIndex(index)
            if (later)
                later.forceActiveFocus()
        }
    }

    onActiveFocusChanged: if (activeFocus && cards.count > 0) focusCard(Math.min(focusedIndex, cards.count - 1))
    // A queue change rebuilds the cards; the focused one gets its focus back.
    Connections {
        target: row.queue
        function onModelReset() {
            if (row.activeFocus)
                Qt.callLater(() => { if (cards.count > 0) row.focusCard(Math.min(row.focusedIndex, cards.count - 1)) })
        }
    }

    Keys.onPressed: (event) => {
        if (event.key === Qt.Key_Right) {
            if (focusedIndex < cards.count - 1) {
                focusedIndex += 1
                focusCard(focusedIndex)
            }
            event.accepted = true
        } else if (event.key === Qt.Key_Left) {
            if (focusedIndex === 0) {
                cards.contentX = cards.originX
            } else {
                focusedIndex -= 1
                focusCard(focusedIndex)
            }
            event.accepted = true
        } else {
            row.leave(event.key)
            event.accepted = true
        }
    }

    ListView {
        id: cards
        objectName: "tvQueueCards"
        anchors.fill: parent
        orientation: ListView.Horizontal
        spacing: 16
        clip: true
        model: row.queue
        keyNavigationEnabled: false
        delegate: FocusScope {
            id: entry
            required property int index
            required property var item
            objectName: "tvQueueCard" + index
            width: loader.implicitWidth > 0 ? loader.implicitWidth : cards.height * 0.75
            height: cards.height
            Loader {
                id: loader
                anchors.fill: parent
                focus: true
                sourceComponent: row.card
                property var item: entry.item
                property bool selected: entry.index === row.focusedIndex
                property bool replaceRoute: row.replaceRoute
                property int cardIndex: entry.index
            }
        }
    }
}
