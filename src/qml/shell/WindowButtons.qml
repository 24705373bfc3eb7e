import QtQuick
import Velorin

// Minimise, maximise or restore, and close for the frameless window.
Row {
    id: buttons
    property var window
    spacing: 2
    ShellIconButton {
        objectName: "minimizeButton"
        glyph: AppIcons.glyph("minimize")
        onClicked: if (buttons.window) buttons.window.showMinimized()
    }
    ShellIconButton {
        objectName: "maximizeButton"
        glyph: AppIcons.glyph("crop_square")
        onClicked: {
            if (!buttons.window)
                return
            if (buttons.window.visibility === Window.Maximized)
                buttons.window.showNormal()
            else
                buttons.window.showMaximized()
        }
    }
    ShellIconButton {
        objectName: "closeButton"
        glyph: AppIcons.glyph("close")
        onClicked: if (buttons.window) buttons.window.close()
    }
}
