import QtQuick
import Velorin

// A grid of TV cover tiles (albums, artists): columns of at least 120 px, one 120 px card per
// cell, moved through with the remote's arrows; select on a card emits `open`. The model's
// rows give `title` (or `name`), `subtitle`, `cover` and, for round artist covers, `placeholder`.
GridView {
    id: grid
    objectName: "tvCoverGrid"
    // round covers (artists), filled, with the name's initial while there is none
    property bool round: false
    property string cardName: "tvCoverCard_"
    readonly property real tile: TvGrid.tileWidth(width)
    signal open(int index)

    focus: true
    // the card the remote was on, and the place of the grid, when the page is built again
    PageState.keeps: ["currentIndex", "contentY"]
    clip: true
    leftMargin: 16
    cellWidth: tile + 16
    cellHeight: tile + (round ? 36 : 56)
    cacheBuffer: 400
    keyNavigationWraps: false
    highlightMoveDuration: 0
    boundsBehavior: Flickable.StopAtBounds

    // The focus given to the view goes on to the current card (the first one at the start),
    // also when the cards come after the focus.
    function focusCurrent() {
        if (grid.Window.activeFocusItem !== grid || grid.count === 0)
            return
        if (grid.currentIndex < 0)
            grid.currentIndex = 0
        if (grid.currentItem)
            grid.currentItem.forceActiveFocus()
    }
    onActiveFocusChanged: if (activeFocus) Qt.callLater(grid.focusCurrent)
    onCountChanged: Qt.callLater(grid.focusCurrent)

    // a scope: the view gives its current cell the focus, and the cell hands it to its card
    delegate: FocusScope {
        id: cell
        required property int index
        required property var model
        readonly property int tvIndex: index
        width: grid.tile
        height: grid.cellHeight
        TvCoverCard {
            objectName: grid.cardName + cell.index
            anchors.horizontalCenter: parent.horizontalCenter
            focus: true
            cardWidth: 120
            cornerRadius: grid.round ? 100 : 6
            fit: grid.round ? Image.PreserveAspectCrop : Image.PreserveAspectFit
            cover: cell.model.cover || ({})
            title: cell.model.title !== undefined ? cell.model.title : (cell.model.name || "")
            subtitle: grid.round ? "" : (cell.model.subtitle || "")
            placeholder: grid.round ? initial : null
            onTapped: grid.open(cell.index)
            // the arrows move from the card that holds the focus, however it got there
            onActiveFocusChanged: if (activeFocus) grid.currentIndex = cell.index
        }
        Component {
            id: initial
            Text {
                horizontalAlignment: Text.AlignHCenter
                verticalAlignment: Text.AlignVCenter
                font.pixelSize: 36
                font.bold: true
                color: "white"
                textFormat: Text.PlainText
                text: cell.model.placeholder ? cell.model.placeholder : "#"
            }
        }
    }
}
