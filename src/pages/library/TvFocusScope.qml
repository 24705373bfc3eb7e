import QtQuick
import Velorin

// A focus scope of the TV layout that reads keys the way a remote's are meant: a key whose
// key-down moved the focus has done its work, so its key-up is taken here and goes no further;
// any other key-up is offered through `keyUp` (set `event.accepted` to keep it).
FocusScope {
    id: scope
    // The repeater of the focusable entries, in traversal order, for the Up/Down traversal; null: none.
    property Repeater entries: null
    // The index of the entry that had the focus at the last key-up (its `tvIndex` when it has one).
    property int rememberedIndex: -1
    property Item downChild: null
    signal keyUp(var event, Item child)

    function entryList() {
        const items = []
        for (let i = 0; entries && i < entries.count; ++i) {
            if (entries.itemAt(i))
                items.push(entries.itemAt(i))
        }
        return items
    }

    function focusedChild() {
        const item = Window.activeFocusItem
        if (!item || item === scope)
            return null
        for (let p = item; p; p = p.parent) {
            if (p === scope)
                return item
        }
        return null
    }

    onActiveFocusChanged: {
        if (!activeFocus)
            downChild = null
    }
    // A key-down that an inner control took (a grid moving its current cell) never reaches this
    // scope: a focus move forgets the last key-down, so its key-up counts as a move.
    Connections {
        target: scope.Window.window
        function onActiveFocusItemChanged() { scope.downChild = null }
    }

    Keys.onPressed: (event) => {
        event.accepted = false
        scope.downChild = focusedChild()
        const items = entryList()
        if (items.length === 0 || (event.key !== Qt.Key_Up && event.key !== Qt.Key_Down))
            return
        const at = items.indexOf(scope.downChild)
        const next = at + (event.key === Qt.Key_Down ? 1 : -1)
        if (at >= 0 && next >= 0 && next < items.length) {
            items[next].forceActiveFocus()
            event.accepted = true
        }
    }
    Keys.onReleased: (event) => {
        event.accepted = false
        const child = focusedChild()
        if (child)
            scope.rememberedIndex = child.tvIndex !== undefined ? child.tvIndex : entryList().indexOf(child)
        if (child !== scope.downChild) {
            event.accepted = true
            return
        }
        scope.keyUp(event, child)
    }
}
