import QtQuick
import Qt5Compat.GraphicalEffects
import Velorin

// The frosted tab switcher at the top of the TV window. Left and Right change the tab without
// going past the ends; Down, and Left or Right at an end, go to `key`; Back goes to `back`.
// Other keys are left to the enclosing focus handling.
FocusScope {
    id: bar
    objectName: "floatingTabBar"
    property var titles: []
    property int currentIndex: 0
    // What lies behind the bar, drawn blurred under its tint (the frosted look); null: tint only.
    property Item backdrop: null
    readonly property bool focused: activeFocus
    signal key(int key)
    signal back()

    implicitWidth: tabs.implicitWidth + 16
    implicitHeight: 36 + 16
    activeFocusOnTab: true

    // the marker's colour and inset follow the focus over 200 ms
    property color markColor: focused ? "white" : Qt.rgba(1, 1, 1, 0.54)
    property real markInset: focused ? 0 : 2
    property real titleSpacing: focused ? 22 : 18
    Behavior on markColor { ColorAnimation { duration: 200 } }
    Behavior on markInset { NumberAnimation { duration: 200 } }
    Behavior on titleSpacing { NumberAnimation { duration: 200 } }

    Keys.onPressed: (event) => {
        switch (TvKeys.tabBarAction(bar.currentIndex, bar.titles.length, event.key)) {
        case TvKeys.PreviousTab:
            bar.currentIndex -= 1
            break
        case TvKeys.NextTab:
            bar.currentIndex += 1
            break
        case TvKeys.HandOn:
            bar.key(event.key)
            break
        case TvKeys.Back:
            if (!event.isAutoRepeat)
                bar.back()
            break
        default:
            event.accepted = false
            return
        }
        event.accepted = true
    }

    // The part of the backdrop under the bar, blurred (sigma 5) and cut to the pill.
    ShaderEffectSource {
        id: behind
        objectName: "floatingTabBarBackdrop"
        anchors.fill: parent
        visible: false
        sourceItem: bar.backdrop
        live: true
        // mapped again whenever the bar moves (it slides up while hidden) or is laid out anew
        readonly property point at: bar.backdrop && (bar.x, bar.y, bar.width, bar.backdrop.x, bar.backdrop.y, true)
                                    ? bar.mapToItem(bar.backdrop, 0, 0) : Qt.point(0, 0)
        sourceRect: Qt.rect(at.x, at.y, bar.width, bar.height)
    }
    FastBlur {
        id: blur
        objectName: "floatingTabBarBlur"
        anchors.fill: parent
        source: behind
        radius: 10
        visible: false
    }
    Rectangle {
        id: pill
        anchors.fill: parent
        radius: 48
        visible: false
    }
    // shader effects need a GPU scene graph; the software one draws the tint alone
    OpacityMask {
        objectName: "floatingTabBarFrost"
        anchors.fill: parent
        source: blur
        maskSource: pill
        visible: bar.backdrop !== null && GraphicsInfo.api !== GraphicsInfo.Software
                 && GraphicsInfo.api !== GraphicsInfo.Unknown
    }
    Rectangle {
        anchors.fill: parent
        radius: 48
        color: Qt.rgba(0, 0, 0, 0.6)
        border.color: Qt.rgba(1, 1, 1, 0.08)
    }

    Row {
        id: tabs
        x: 8
        y: 8
        Repeater {
            model: bar.titles
            delegate: Item {
                required property int index
                required property string modelData
                readonly property bool selected: index === bar.currentIndex
                objectName: "floatingTab_" + index
                width: title.implicitWidth + 2 * bar.titleSpacing
                height: 36
                Rectangle {
                    objectName: "floatingTabMark"
                    anchors.fill: parent
                    anchors.margins: bar.markInset
                    radius: 48
                    visible: parent.selected
                    color: bar.markColor
                }
                Text {
                    id: title
                    anchors.centerIn: parent
                    font.pixelSize: 16
                    font.bold: parent.selected
                    color: parent.selected ? "black" : "white"
                    text: parent.modelData
                }
                TapHandler {
                    onTapped: {
                        bar.currentIndex = parent.index
                        bar.forceActiveFocus(Qt.MouseFocusReason)
                    }
                }
            }
        }
    }
}
