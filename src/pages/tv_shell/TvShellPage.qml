import QtQuick
import Velorin

// One tab's page in the TV shell: its focus scope keeps the focus inside the page, and gives
// it back to what last had it there. A page with nothing to focus hands the keys that leave
// a page to `keyCallback`, so the user can always get out.
FocusScope {
    id: scope
    property int tabIndex
    property var keyCallback: null

    function holds(item) {
        for (let p = item; p; p = p.parent) {
            if (p === scope)
                return true
        }
        return false
    }
    function firstFocusable() {
        const next = scope.nextItemInFocusChain(true)
        return next && next !== scope && scope.holds(next) ? next : null
    }

    Keys.onPressed: (event) => {
        if (!scope.keyCallback || scope.firstFocusable() !== null)
            return
        event.accepted = scope.keyCallback(event.key) === true
    }
    onActiveFocusChanged: {
        // the first visit: the page's first control on screen
        if (!activeFocus || Window.activeFocusItem !== scope)
            return
        const next = scope.firstFocusable()
        if (next)
            next.forceActiveFocus()
    }
}
