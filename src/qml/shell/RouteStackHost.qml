import QtQuick
import QtQuick.Controls
import Velorin

// The page area: a stack that mirrors the router's pages, shown without transitions.
StackView {
    id: stack
    objectName: "routeStack"
    // the shell's router; a page test stacks the pages of its own
    property var router: Shell.router
    pushEnter: null
    pushExit: null
    popEnter: null
    popExit: null
    replaceEnter: null
    replaceExit: null

    function rebuild() {
        stack.clear(StackView.Immediate)
        for (let i = 0; i < router.depth; ++i)
            stack.push(router.pageSource(i), router.pageProperties(i), StackView.Immediate)
    }

    Component.onCompleted: rebuild()
    Connections {
        target: stack.router
        function onPagePushed(index) { stack.push(stack.router.pageSource(index), stack.router.pageProperties(index), StackView.Immediate) }
        function onPagePopped() { stack.pop(StackView.Immediate) }
        function onStackReset() { stack.rebuild() }
    }
}
