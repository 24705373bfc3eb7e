import QtQuick
import QtQuick.Controls
import Velorin

// The page area: a stack that mirrors the router's pages, shown without transitions.
// Only the pages on top stay built: every page a long session opens would otherwise live on with
// its rows and pictures under the ones opened after it. Past `builtPages` the stack is laid out
// again with only its top page built; a page below is built anew when the user comes back to it,
// over what its router entry kept of it (its controllers and the places of its views: PageState).
// A page taken down lets go of the rows it can read again; they are read when it is built again.
StackView {
    id: stack
    objectName: "routeStack"
    // the shell's router; a page test stacks the pages of its own
    property var router: Shell.router
    readonly property int builtPages: 4
    // pages built since the stack was last laid out
    property int built: 0
    // the router entry's state of the page being built now (PageState finds it here)
    property QtObject buildingState: null
    pushEnter: null
    pushExit: null
    popEnter: null
    popExit: null
    replaceEnter: null
    replaceExit: null

    function stateOf(index) {
        return router.pageState ? router.pageState(index) : null
    }
    // Runs `build`, which builds the page of router entry `index`, over that entry's state.
    function buildOver(index, build) {
        const state = stateOf(index)
        if (state) {
            state.broughtBack()
            state.setRecording(true)
        }
        stack.buildingState = state
        build()
        stack.buildingState = null
    }

    // Every page of the router, each with its properties; StackView builds the last one only.
    function rebuild() {
        for (let i = 0; i < router.depth; ++i) {
            const state = stateOf(i)
            if (state)
                state.setRecording(false)
        }
        stack.clear(StackView.Immediate)
        // once their views are gone
        for (let i = 0; i < router.depth - 1; ++i) {
            const state = stateOf(i)
            if (state)
                state.takenDown()
        }
        const pages = []
        for (let i = 0; i < router.depth; ++i)
            pages.push(router.pageSource(i), router.pageProperties(i))
        if (pages.length > 0)
            buildOver(router.depth - 1, () => stack.push(pages, StackView.Immediate))
        stack.built = pages.length > 0 ? 1 : 0
    }

    Component.onCompleted: rebuild()
    Connections {
        target: stack.router
        function onPagePushed(index) {
            // past its bound the router's history let its oldest entries go with this push
            if (stack.built >= stack.builtPages || stack.depth + 1 !== stack.router.depth) {
                stack.rebuild()
                return
            }
            stack.buildOver(index, () => stack.push(stack.router.pageSource(index), stack.router.pageProperties(index),
                                                    StackView.Immediate))
            ++stack.built
        }
        function onPagePopped() {
            // the page now on top is built, whether it was before or is now
            stack.buildOver(stack.router.depth - 1, () => stack.pop(StackView.Immediate))
            stack.built = Math.max(1, stack.built - 1)
        }
        function onStackReset() { stack.rebuild() }
    }
}
