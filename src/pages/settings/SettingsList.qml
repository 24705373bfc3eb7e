import QtQuick
import QtQuick.Controls
import Velorin

// The scrolling column of settings sections, with room below the last one so the player bar
// never covers it. The keyboard or a remote walks its rows: Up and Down move to the row above
// or below (an arrow past the ends goes on to the page that holds the list) and the focused
// row is scrolled into view; so does Tab.
Flickable {
    id: flick
    objectName: "settingsList"
    default property alias sections: column.data
    property real topSpace: 8
    property real bottomSpace: PageSpace.listBottomSpace
    readonly property bool tvLayout: AppFlags.tvMode

    contentHeight: column.height + topSpace + bottomSpace
    clip: true
    boundsBehavior: Flickable.StopAtBounds
    ScrollBar.vertical: ScrollBar {}

    function holds(item) {
        for (let p = item; p; p = p.parent) {
            if (p === column)
                return true
        }
        return false
    }
    // The row the focus goes to from `from`, down or up; null at an end.
    function rowAfter(from, down) {
        let next = from
        for (let i = 0; i < 200; ++i) {
            next = next.nextItemInFocusChain(down)
            if (!next || next === from || !holds(next))
                return null
            // the chain wraps: a row on the wrong side is past the end
            const a = from.mapToItem(column, 0, 0).y, b = next.mapToItem(column, 0, 0).y
            if (next.visible && next.enabled && (down ? b > a : b < a))
                return next
            if (down ? b < a : b > a)
                return null
        }
        return null
    }
    // The row that last had the focus, given it back when the list is entered again.
    property Item lastRow: null
    Connections {
        target: flick.Window.window
        function onActiveFocusItemChanged() {
            const item = flick.Window.activeFocusItem
            if (item && flick.holds(item)) {
                flick.lastRow = item
                // a row Tab reaches below the fold comes into view
                TvScroll.showWhole(item)
            }
        }
    }
    // Gives the focus to the row that had it last, else to the first row; false when the list
    // has none.
    function focusRow() {
        if (lastRow && lastRow.visible && holds(lastRow)) {
            lastRow.forceActiveFocus()
            return true
        }
        let first = column.nextItemInFocusChain(true)
        for (let i = 0; first && i < 200 && !(holds(first) && first.visible && first.enabled); ++i)
            first = first.nextItemInFocusChain(true)
        if (!first || !holds(first))
            return false
        first.forceActiveFocus()
        TvScroll.showWhole(first)
        return true
    }

    Keys.onPressed: (event) => {
        event.accepted = false
        // Ctrl and Alt with the arrows are the window's
        if ((event.key !== Qt.Key_Up && event.key !== Qt.Key_Down)
                || (event.modifiers & (Qt.ControlModifier | Qt.AltModifier | Qt.MetaModifier)))
            return
        const focused = flick.Window.activeFocusItem
        if (!focused || !flick.holds(focused))
            return
        const next = flick.rowAfter(focused, event.key === Qt.Key_Down)
        if (!next)
            return
        event.accepted = true
        next.forceActiveFocus()
        TvScroll.showWhole(next)
    }

    Column {
        id: column
        objectName: "settingsListColumn"
        x: Math.max(24, (flick.width - 760) / 2)
        y: flick.topSpace
        width: Math.min(flick.width - 48, 760)
        spacing: 18
    }
}
