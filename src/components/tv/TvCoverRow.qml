import QtQuick
import Velorin

// A row of TV cover tiles scrolled sideways (a genre's artists or albums): 120 px cards moved
// through with Left and Right; select on a card emits `open`. The model's rows give `title`
// (or `name`), `subtitle`, `cover` and, for round artist covers, `placeholder`.
ListView {
    id: row
    objectName: "tvCoverRow"
    property bool round: false
    property string cardName: "tvCoverCard_"
    signal open(int index)

    orientation: ListView.Horizontal
    height: round ? 160 : 180
    focus: true
    clip: true
    leftMargin: 20
    rightMargin: 20
    spacing: 16
    keyNavigationWraps: false
    highlightMoveDuration: 0
    highlightRangeMode: ListView.NoHighlightRange
    boundsBehavior: Flickable.StopAtBounds

    // The focus given to the view goes on to the current card (the first one at the start),
    // also when the cards come after the focus.
    function focusCurrent() {
        if (row.Window.activeFocusItem !== row || row.count === 0)
            return
        if (row.currentIndex < 0)
            row.currentIndex = 0
        if (row.currentItem)
            row.currentItem.forceActiveFocus()
    }
    onActiveFocusChanged: if (activeFocus) Qt.callLater(row.focusCurrent)
    onCountChanged: Qt.callLater(row.focusCurrent)

    // a scope: the view gives its current cell the focus, and the cell hands it to its card
    delegate: FocusScope {
        id: cell
        required property int index
        required property var model
        readonly property int tvIndex: index
        width: 120
        height: row.height
        TvCoverCard {
            objectName: row.cardName + cell.index
            focus: true
            cardWidth: 120
            cornerRadius: row.round ? 100 : 6
            fit: row.round ? Image.PreserveAspectCrop : Image.PreserveAspectFit
            cover: cell.model.cover || ({})
            title: cell.model.title !== undefined ? cell.model.title : (cell.model.name || "")
            subtitle: row.round ? "" : (cell.model.subtitle || "")
            placeholder: row.round ? initial : null
            onTapped: row.open(cell.index)
            // the arrows move from the card that holds the focus, however it got there
            onActiveFocusChanged: if (activeFocus) row.currentIndex = cell.index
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
