import QtQuick
import QtQuick.Controls
import Velorin

ApplicationWindow {
    id: window
    objectName: "mainWindow"
    width: 1000
    height: 600
    minimumWidth: 1000
    minimumHeight: 600
    visible: true
    // Unseen until its first frame is drawn (start-up makes it opaque then): a compositor would
    // otherwise show the window's empty, white surface first.
    opacity: 0
    title: "Velorin"
    flags: Qt.Window | Qt.FramelessWindowHint
    // read by the desktop lyric, which keeps off the title bar where it cannot let clicks through
    readonly property real titleBarHeight: shell.titleBarHeight
    color: AppTheme.background
    // The theme's colours for the stock controls (menus, switches), which read the palette.
    palette.window: AppTheme.surface
    palette.windowText: AppTheme.onSurface
    palette.base: AppTheme.surface
    palette.text: AppTheme.onSurface
    palette.button: AppTheme.surfaceVariant
    palette.buttonText: AppTheme.onSurface
    palette.highlight: AppTheme.primary
    palette.highlightedText: AppTheme.onPrimary
    palette.light: AppTheme.surfaceVariant
    palette.midlight: AppTheme.outline  // the off track of a switch and a slider groove must stand out from a tile
    palette.mid: AppTheme.outline
    palette.dark: AppTheme.primary
    palette.disabled.windowText: AppTheme.outline

    MainWindowShell {
        id: shell
        anchors.fill: parent
        window: window
    }

    // A frameless window is resized from its edges and corners.
    Repeater {
        model: [
            { edges: Qt.LeftEdge, x: 0, y: 6, w: 5, h: -12, cursor: Qt.SizeHorCursor },
            { edges: Qt.RightEdge, x: -5, y: 6, w: 5, h: -12, cursor: Qt.SizeHorCursor },
            { edges: Qt.TopEdge, x: 6, y: 0, w: -12, h: 5, cursor: Qt.SizeVerCursor },
            { edges: Qt.BottomEdge, x: 6, y: -5, w: -12, h: 5, cursor: Qt.SizeVerCursor },
            { edges: Qt.TopEdge | Qt.LeftEdge, x: 0, y: 0, w: 6, h: 6, cursor: Qt.SizeFDiagCursor },
            { edges: Qt.BottomEdge | Qt.RightEdge, x: -6, y: -6, w: 6, h: 6, cursor: Qt.SizeFDiagCursor },
            { edges: Qt.TopEdge | Qt.RightEdge, x: -6, y: 0, w: 6, h: 6, cursor: Qt.SizeBDiagCursor },
            { edges: Qt.BottomEdge | Qt.LeftEdge, x: 0, y: -6, w: 6, h: 6, cursor: Qt.SizeBDiagCursor }
        ]
        delegate: MouseArea {
            required property var modelData
            z: 20
            x: modelData.x < 0 ? window.width + modelData.x : modelData.x
            y: modelData.y < 0 ? window.height + modelData.y : modelData.y
            width: modelData.w <= 0 ? window.width + modelData.w : modelData.w
            height: modelData.h <= 0 ? window.height + modelData.h : modelData.h
            cursorShape: modelData.cursor
            onPressed: window.startSystemResize(modelData.edges)
        }
    }

    // The app-wide layers above every page: panels, card dialogs, then toasts and the loading box.
    PopupLayerHost { z: 10; topInset: shell.titleBarHeight }
    CardDialogHost { z: 11 }
    ToastLayer { z: 12 }
}
