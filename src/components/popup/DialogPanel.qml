import QtQuick
import QtQuick.Window
import Velorin

// The frame of every sheet and side panel: optional handle, optional header with a divider,
// and the content. Landscape (window wider than high): `panelWidth` or 40 % of the window wide
// and the full height; portrait: full width and half the height.
FocusScope {
    id: panel
    property Component header: null
    default property alias content: body.data
    // NaN or an infinite value: the rule above decides.
    property real panelWidth: NaN
    property real panelHeight: NaN
    property bool showHandle: false
    property bool floating: false
    // The header's height; it is never below 42.
    property real headerHeight: 42

    readonly property real windowWidth: Window.width > 0 ? Window.width : 1000
    readonly property real windowHeight: Window.height > 0 ? Window.height : 600
    readonly property bool landscape: windowWidth > windowHeight
    // What the popup layer leaves free at the top (the title bar); 0 outside the layer.
    readonly property real topInset: parent && parent.objectName === "popupSlot" && parent.parent
                                     && parent.parent.topInset !== undefined ? parent.parent.topInset : 0
    readonly property real radius: floating || !landscape ? 16 : 0

    width: landscape ? (isFinite(panelWidth) ? panelWidth : windowWidth * 0.4) : windowWidth
    height: isFinite(panelHeight) ? panelHeight : landscape ? windowHeight - topInset : windowHeight / 2

    Rectangle {
        id: background
        anchors.fill: parent
        radius: panel.radius
        color: AppTheme.surface
        // A bottom sheet keeps its lower corners square.
        Rectangle {
            visible: !panel.floating && !panel.landscape
            anchors { left: parent.left; right: parent.right; bottom: parent.bottom }
            height: panel.radius
            color: parent.color
        }
    }

    Column {
        id: top
        anchors { left: parent.left; right: parent.right; top: parent.top }
        Item {
            visible: panel.showHandle && !panel.landscape
            width: parent.width
            height: visible ? 8 + 5 : 0
            SheetHandle { anchors.horizontalCenter: parent.horizontalCenter; y: 8 }
        }
        Item {
            visible: panel.header !== null
            width: parent.width
            height: visible ? 8 : 0
        }
        Item {
            width: parent.width
            height: panel.header !== null ? Math.max(42, panel.headerHeight) : 0
            Loader {
                id: headerLoader
                objectName: "dialogPanelHeader"
                anchors.fill: parent
                sourceComponent: panel.header
            }
        }
        Rectangle {
            visible: panel.header !== null
            width: parent.width
            height: 1
            color: AppTheme.outlineVariant
        }
    }

    Item {
        id: body
        anchors { left: parent.left; right: parent.right; top: top.bottom; bottom: parent.bottom }
    }
}
