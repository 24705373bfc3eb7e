import QtQuick
import Velorin

// Minimise, maximise or restore, and close for the frameless window. They are the mouse's and
// the window manager's, never a stop of the keyboard's Tab.
Row {
    id: buttons
    property var window
    // White glyphs over a dark layer (the full-screen player).
    property bool darkVariant: false
    spacing: 2
    ShellIconButton {
        focusPolicy: Qt.NoFocus
        glyphColor: buttons.darkVariant ? "white" : AppTheme.onSurface
        objectName: buttons.darkVariant ? "fullScreenMinimizeButton" : "minimizeButton"
        glyph: AppIcons.glyph("minimize")
        // minimised, a maximised window stays maximised for its way back
        onClicked: WindowActions.minimise(buttons.window)
    }
    ShellIconButton {
        focusPolicy: Qt.NoFocus
        glyphColor: buttons.darkVariant ? "white" : AppTheme.onSurface
        objectName: buttons.darkVariant ? "fullScreenMaximizeButton" : "maximizeButton"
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
        focusPolicy: Qt.NoFocus
        glyphColor: buttons.darkVariant ? "white" : AppTheme.onSurface
        objectName: buttons.darkVariant ? "fullScreenCloseButton" : "closeButton"
        glyph: AppIcons.glyph("close")
        onClicked: if (buttons.window) buttons.window.close()
    }
}
