import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Velorin

// Route "settings/storage": the ring chart of the three shares and a card for each; the two
// caches clean at once, without a question.
FocusScope {
    id: page
    objectName: "storagePage"
    property StoragePageController controller: StoragePageController {}
    readonly property StoragePageController storage: controller
    readonly property bool portrait: width < height
    readonly property real bottomSpace: PageSpace.listBottomSpace
    // TV pages draw on a dark ground in both themes
    readonly property color ink: AppFlags.tvMode ? "white" : AppTheme.onSurface
    readonly property color inkVariant: AppFlags.tvMode ? Qt.rgba(1, 1, 1, 0.7) : AppTheme.onSurfaceVariant

    // A remote walks the clean buttons with Up and Down; the focus goes back to the button of the
    // card that had it when the page shows again, and to a button once the measured cards offer one.
    property string focusedCard: ""
    function cleanButtons() {
        const out = []
        for (let i = 0; i < cardRepeater.count; ++i) {
            const card = cardRepeater.itemAt(i)
            if (card && card.cleanButton.visible)
                out.push(card.cleanButton)
        }
        return out
    }
    function focusCard(key) {
        const buttons = cleanButtons()
        const wanted = buttons.find((b) => b.cardKey === key)
        const button = wanted || buttons[0]
        if (button)
            button.forceActiveFocus()
    }
    Component.onCompleted: if (AppFlags.tvMode) Qt.callLater(() => page.focusCard(page.focusedCard))
    StackView.onActivated: if (AppFlags.tvMode) Qt.callLater(() => page.focusCard(page.focusedCard))
    Connections {
        target: page.storage
        enabled: AppFlags.tvMode
        function onUsageChanged() {
            Qt.callLater(() => {
                if (page.activeFocus && !(page.Window.activeFocusItem && page.Window.activeFocusItem.cardKey !== undefined))
                    page.focusCard(page.focusedCard)
            })
        }
    }
    // true when the focus moved from `button` to the next clean button up or down
    function moveFrom(button, key) {
        if (key !== Qt.Key_Up && key !== Qt.Key_Down)
            return false
        const buttons = cleanButtons()
        const next = buttons.indexOf(button) + (key === Qt.Key_Down ? 1 : -1)
        if (next < 0 || next >= buttons.length)
            return false
        buttons[next].forceActiveFocus()
        return true
    }

    PageScaffold {
        anchors.fill: parent
        title: storage.title

        Item {
            anchors.fill: parent

            // the chart and its legend
            Item {
                id: chartArea
                objectName: "storageChartArea"
                x: 0
                y: 0
                width: page.portrait ? parent.width : parent.width / 2
                height: page.portrait ? width * 0.6 + legend.height + 36 : parent.height - page.bottomSpace

                Canvas {
                    id: chart
                    objectName: "storageChart"
                    readonly property real diameter: page.portrait ? chartArea.width * 0.6
                                                                   : Math.max(60, chartArea.height - legend.height - 30)
                    width: diameter
                    height: diameter
                    anchors.horizontalCenter: parent.horizontalCenter
                    y: 12
                    readonly property var sections: storage.sections
                    readonly property int touched: storage.touchedSection
                    // What the ring draws: the shares, and how far each section stands out as
                    // touched (0 to 1), each moving to its new value in 150 ms.
                    property real share0: chart.valueAt(0)
                    property real share1: chart.valueAt(1)
                    property real share2: chart.valueAt(2)
                    property real lift0: touched === 0 ? 1 : 0
                    property real lift1: touched === 1 ? 1 : 0
                    property real lift2: touched === 2 ? 1 : 0
                    Behavior on share0 { NumberAnimation { duration: 150 } }
                    Behavior on share1 { NumberAnimation { duration: 150 } }
                    Behavior on share2 { NumberAnimation { duration: 150 } }
                    Behavior on lift0 { NumberAnimation { duration: 150 } }
                    Behavior on lift1 { NumberAnimation { duration: 150 } }
                    Behavior on lift2 { NumberAnimation { duration: 150 } }
                    readonly property var shares: [share0, share1, share2]
                    readonly property var lifts: [lift0, lift1, lift2]
                    function valueAt(i) { return i < sections.length ? Math.max(0, sections[i].value) : 0 }
                    onSharesChanged: requestPaint()
                    onLiftsChanged: requestPaint()
                    onSectionsChanged: requestPaint()
                    onWidthChanged: requestPaint()
                    function sectionAt(x, y) {
                        const dx = x - width / 2
                        const dy = y - height / 2
                        const r = Math.sqrt(dx * dx + dy * dy)
                        if (r < 40 || r > width / 2)
                            return -1
                        let angle = Math.atan2(dy, dx) + Math.PI / 2
                        if (angle < 0)
                            angle += Math.PI * 2
                        let total = 0
                        for (const s of sections) total += Math.max(0, s.value)
                        if (total <= 0)
                            return -1
                        let start = 0
                        for (let i = 0; i < sections.length; ++i) {
                            const sweep = Math.max(0, sections[i].value) / total * Math.PI * 2
                            if (angle >= start && angle < start + sweep)
                                return i
                            start += sweep
                        }
                        return -1
                    }
                    onPaint: {
                        const ctx = getContext("2d")
                        ctx.reset()
                        let total = 0
                        for (const v of shares) total += v
                        if (total <= 0)
                            return
                        const cx = width / 2
                        const cy = height / 2
                        const outer = width / 2 - 12
                        let start = -Math.PI / 2
                        for (let i = 0; i < sections.length; ++i) {
                            const sweep = shares[i] / total * Math.PI * 2
                            const r = outer + 10 * lifts[i]
                            ctx.beginPath()
                            ctx.arc(cx, cy, r, start, start + sweep, false)
                            ctx.arc(cx, cy, 40, start + sweep, start, true)
                            ctx.closePath()
                            ctx.fillStyle = sections[i].colour
                            ctx.fill()
                            if (sections[i].label !== "") {
                                const mid = start + sweep / 2
                                const lr = (40 + r) / 2
                                ctx.font = "bold " + Math.round(16 + 9 * lifts[i]) + "px sans-serif"
                                ctx.textAlign = "center"
                                ctx.textBaseline = "middle"
                                ctx.shadowColor = "black"
                                ctx.shadowBlur = 2
                                ctx.fillStyle = "white"
                                ctx.fillText(sections[i].label, cx + Math.cos(mid) * lr, cy + Math.sin(mid) * lr)
                                ctx.shadowBlur = 0
                            }
                            start += sweep
                        }
                    }
                    MouseArea {
                        objectName: "storageChartTouch"
                        anchors.fill: parent
                        onClicked: (mouse) => storage.touchedSection = chart.sectionAt(mouse.x, mouse.y)
                    }
                }

                // the figures are being measured
                BusyIndicator {
                    objectName: "storageMeasuring"
                    anchors.centerIn: chart
                    padding: 0
                    implicitWidth: 48
                    implicitHeight: 48
                    palette.dark: AppTheme.primary
                    running: !storage.measured
                    visible: running
                }

                Row {
                    id: legend
                    objectName: "storageLegend"
                    anchors.horizontalCenter: parent.horizontalCenter
                    anchors.top: chart.bottom
                    anchors.topMargin: 12
                    spacing: 16
                    Repeater {
                        model: storage.sections
                        delegate: Row {
                            required property var modelData
                            spacing: 6
                            Rectangle { width: 12; height: 12; color: modelData.colour; anchors.verticalCenter: parent.verticalCenter }
                            Text { text: modelData.legend; font.pixelSize: 13; color: page.ink }
                        }
                    }
                }
            }

            ScrollView {
                id: cardsArea
                objectName: "storageCards"
                x: page.portrait ? 0 : parent.width / 2
                y: page.portrait ? chartArea.height : 0
                width: page.portrait ? parent.width : parent.width / 2
                height: parent.height - y
                contentWidth: availableWidth
                clip: true

                Column {
                    width: cardsArea.availableWidth
                    spacing: 12
                    topPadding: 8
                    bottomPadding: page.bottomSpace
                    // One card per folder, built once: each measurement replaces the list, and
                    // cards built again would take the focus with them.
                    Repeater {
                        id: cardRepeater
                        model: storage.cards.length
                        delegate: Rectangle {
                            id: card
                            required property int index
                            readonly property var row: storage.cards[index]
                            property alias cleanButton: clean
                            objectName: "storageCard_" + row.key
                            x: 16
                            width: parent.width - 32
                            height: cardColumn.implicitHeight + 32
                            radius: 20
                            color: Qt.rgba(AppTheme.primary.r, AppTheme.primary.g, AppTheme.primary.b, 0.1)
                            Column {
                                id: cardColumn
                                anchors { left: parent.left; right: parent.right; top: parent.top; margins: 16 }
                                spacing: 8
                                RowLayout {
                                    width: parent.width
                                    Column {
                                        Layout.fillWidth: true
                                        Text {
                                            width: parent.width
                                            wrapMode: Text.Wrap
                                            font.pixelSize: 16
                                            color: page.ink
                                            text: card.row.title
                                        }
                                        Text {
                                            objectName: "storageSize_" + card.row.key
                                            font.pixelSize: 22
                                            font.bold: true
                                            color: page.ink
                                            // a blank keeps the line while the size is measured
                                            text: card.row.size !== "" ? card.row.size : " "
                                            BusyIndicator {
                                                anchors.verticalCenter: parent.verticalCenter
                                                padding: 0
                                                implicitWidth: 22
                                                implicitHeight: 22
                                                palette.dark: AppTheme.primary
                                                running: !storage.measured
                                                visible: running
                                            }
                                        }
                                    }
                                    Button {
                                        id: clean
                                        objectName: "storageClean_" + card.row.key
                                        readonly property string cardKey: card.row.key
                                        // the TV focus look: white ground, black text
                                        readonly property bool tvFocus: activeFocus && AppFlags.tvMode
                                        visible: card.row.cleanable
                                        flat: true
                                        focusPolicy: AppFlags.tvMode ? Qt.StrongFocus : Qt.TabFocus
                                        onActiveFocusChanged: {
                                            if (activeFocus) {
                                                page.focusedCard = cardKey
                                                TvScroll.showWhole(card)
                                            }
                                        }
                                        // a remote's select acts when it is let go
                                        Keys.onPressed: (event) => {
                                            event.accepted = AppFlags.tvMode && (TvKeys.isSelect(event.key) || page.moveFrom(clean, event.key))
                                        }
                                        Keys.onReleased: (event) => {
                                            event.accepted = AppFlags.tvMode && TvKeys.isSelect(event.key)
                                            if (event.accepted && !event.isAutoRepeat)
                                                storage.clean(cardKey)
                                        }
                                        contentItem: Text {
                                            font.pixelSize: 15
                                            color: clean.tvFocus ? "black" : AppTheme.primary
                                            text: storage.cleanText
                                        }
                                        background: Rectangle {
                                            radius: 8
                                            color: clean.tvFocus ? "white" : AppTheme.primary
                                            opacity: clean.tvFocus ? 1 : clean.down ? 0.16 : clean.hovered ? 0.08 : 0
                                        }
                                        onClicked: storage.clean(cardKey)
                                    }
                                }
                                Text {
                                    width: parent.width
                                    wrapMode: Text.Wrap
                                    font.pixelSize: 13
                                    color: page.inkVariant
                                    text: card.row.note
                                }
                            }
                        }
                    }
                }
            }
        }
    }
}
