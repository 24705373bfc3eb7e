import QtQuick
import Velorin

// Draws a popup layer controller above the pages: a dimming barrier and the panel, which slides
// in from the right edge (landscape), from the bottom (portrait) or sits centred, and can be
// dragged away unless centred.
Item {
    id: host
    objectName: "popupLayerHost"
    property PopupLayerController controller: PopupLayer
    property color barrierColor: "#8A000000"
    // Card dialogs: always centred, entering from further below.
    property bool alwaysCentred: false
    property real slideDistance: 50
    property var easingCurve: [0, 0, 0.58, 1, 1, 1]
    // The strip at the top the layer leaves free (the window's title bar and its buttons).
    property real topInset: 0

    readonly property bool portrait: width < height
    readonly property bool centredLayout: alwaysCentred || (controller.centred && !portrait)
    readonly property bool draggable: !centredLayout
    property real dragX: 0
    property real dragY: 0
    property Item panel: null

    anchors.fill: parent
    visible: controller.visible

    // v: 0 out, 1 in.
    property real v: controller.open ? 1 : 0
    Behavior on v {
        NumberAnimation { duration: 200; easing.type: Easing.Bezier; easing.bezierCurve: host.easingCurve }
    }

    Rectangle {
        id: barrier
        objectName: "popupBarrier"
        anchors.fill: parent
        anchors.topMargin: host.topInset
        color: host.controller.open ? host.barrierColor : "transparent"
        Behavior on color { ColorAnimation { duration: 200 } }
        MouseArea {
            anchors.fill: parent
            onClicked: host.controller.hide()
        }
    }

    FocusScope {
        id: slot
        objectName: "popupSlot"
        width: host.panel ? host.panel.width : 0
        height: host.panel ? host.panel.height : 0
        opacity: host.v
        readonly property real slide: (1 - host.v) * host.slideDistance
        x: host.centredLayout ? (host.width - width) / 2
           : host.portrait ? (host.width - width) / 2
           : host.width - width + slide + host.dragX
        y: host.centredLayout ? (host.height - height) / 2 + slide
           : host.portrait ? host.height - height + slide + host.dragY
           : host.topInset
        // Esc closes the open panel, as it closes menus; so does a remote's Back.
        Keys.onEscapePressed: host.controller.hide()
        Keys.onBackPressed: host.controller.hide()
        // In the TV layout a remote walks the panel: an arrow its controls do not take moves the
        // focus to the nearest control that way, and select presses the focused button when it
        // is let go, where it also went down (not the key-up of the press that opened the panel).
        property Item selectDown: null
        Keys.onPressed: (event) => {
            if (!AppFlags.tvMode || event.isAutoRepeat && TvKeys.isSelect(event.key))
                return
            if (event.key === Qt.Key_Up || event.key === Qt.Key_Down || event.key === Qt.Key_Left || event.key === Qt.Key_Right) {
                event.accepted = DirectionalFocus.move(slot, event.key)
            } else if (TvKeys.isSelect(event.key)) {
                const focused = slot.Window.activeFocusItem
                slot.selectDown = focused && focused.clicked !== undefined ? focused : null
                event.accepted = slot.selectDown !== null
            }
        }
        Keys.onReleased: (event) => {
            if (!AppFlags.tvMode || !TvKeys.isSelect(event.key) || event.isAutoRepeat)
                return
            const pressed = slot.selectDown
            slot.selectDown = null
            if (pressed && pressed === slot.Window.activeFocusItem) {
                event.accepted = true
                pressed.clicked()
            }
        }
        // Tab goes round the panel's controls, never to the window under the barrier.
        FocusFence {
            scope: slot
            active: host.controller.open
        }

        // Takes the clicks that miss the panel's own controls (they must not reach the barrier),
        // and drags the panel down (portrait) or to the right (landscape).
        MouseArea {
            id: dragArea
            anchors.fill: parent
            preventStealing: true
            property point pressPoint
            property var samples: []
            onPressed: mouse => {
                pressPoint = mapToItem(host, mouse.x, mouse.y)
                samples = [{ t: Date.now(), p: pressPoint }]
            }
            onPositionChanged: mouse => {
                if (!host.draggable)
                    return
                const p = mapToItem(host, mouse.x, mouse.y)
                const now = Date.now()
                samples = samples.filter(s => now - s.t <= 100).concat([{ t: now, p: p }])
                if (host.portrait)
                    host.dragY = Math.max(0, p.y - pressPoint.y)
                else
                    host.dragX = Math.max(0, p.x - pressPoint.x)
            }
            onReleased: mouse => {
                if (!host.draggable)
                    return
                const now = Date.now()
                const recent = samples.filter(s => now - s.t <= 100)
                let velocity = 0
                if (recent.length >= 2) {
                    const first = recent[0], last = recent[recent.length - 1]
                    const dt = Math.max(16, now - first.t) / 1000
                    velocity = (host.portrait ? last.p.y - first.p.y : last.p.x - first.p.x) / dt
                }
                const offset = host.portrait ? host.dragY : host.dragX
                if (velocity > 500 || offset > 100)
                    host.controller.hide()
                resetTimer.restart()
            }
        }
    }

    // A panel released short of the threshold jumps back.
    Timer {
        id: resetTimer
        interval: 200
        onTriggered: { host.dragX = 0; host.dragY = 0 }
    }

    property var componentCache: ({})

    function componentFor(content) {
        if (typeof content !== "string")
            return content
        if (!/^[A-Z][A-Za-z0-9_]*$/.test(content)) {
            console.warn("popup layer: not a type name:", content)
            return null
        }
        if (!componentCache[content])
            componentCache[content] = Qt.createQmlObject("import QtQuick\nimport Velorin\nComponent { "
                                                         + content + " {} }", host, "popupContent")
        return componentCache[content]
    }

    // Where the keys went before a panel took them: they go back there once the layer is empty,
    // or the window's shortcuts would stay with a panel that is gone. Another layer that took
    // them meanwhile (a dialog opened as its sheet closes) keeps them, and so does a page the
    // panel's action opened over the one they came from: that place is out of sight now.
    property Item focusBefore: null
    readonly property bool isPopupLayerHost: true
    onVisibleChanged: {
        if (visible || !focusBefore)
            return
        const target = focusBefore
        focusBefore = null
        const holder = layerOf(Window.activeFocusItem)
        if ((!holder || holder === host) && target.visible)
            target.forceActiveFocus()
    }

    // The popup layer whose panel holds `item`, if any.
    function layerOf(item) {
        for (let at = item; at; at = at.parent)
            if (at.isPopupLayerHost === true)
                return at
        return null
    }

    // The keys come from `item`; from a layer on its way out, they came from where it would
    // have given them back, and go back there when this one closes.
    function noteFocusBefore(item) {
        const other = layerOf(item)
        if (other && other !== host && !other.controller.open && other.focusBefore) {
            focusBefore = other.focusBefore
            other.focusBefore = null
        } else {
            focusBefore = item
        }
    }

    function rebuild() {
        if (panel) {
            panel.destroy()
            panel = null
        }
        const content = controller.content
        if (content === undefined || content === null)
            return
        const component = componentFor(content)
        if (!component)
            return
        const properties = Object.assign({ focus: true }, controller.contentProperties)
        panel = component.createObject(slot, properties)
        if (!panel) {
            console.warn("popup layer: cannot build the panel:", component.errorString())
            return
        }
        if (!focusBefore && Window.activeFocusItem && !slot.activeFocus)
            noteFocusBefore(Window.activeFocusItem)
        slot.forceActiveFocus()
        if (AppFlags.tvMode)
            Qt.callLater(host.focusFirstControl)
    }
    // A remote sees where its keys are from the start: a panel that gives none of its controls
    // the focus has its first one take it.
    function focusFirstControl() {
        const focused = Window.activeFocusItem
        if (!panel || !slot.activeFocus || (focused && focused !== slot && focused.activeFocusOnTab))
            return
        const first = DirectionalFocus.next(slot, null, Qt.Key_Down)
        if (first)
            first.forceActiveFocus(Qt.TabFocusReason)
    }

    Connections {
        target: host.controller
        function onContentChanged() { host.rebuild() }
    }
    Component.onCompleted: rebuild()
}
