import QtQuick
import Velorin

// The 50-unit title bar: the product name on a window-drag area, then the back, reconnect,
// update, theme and settings buttons and the window buttons.
Item {
    id: bar
    property var window
    readonly property var sidebar: Shell.sidebar
    readonly property var texts: sidebar.texts
    height: 50

    MouseArea {
        objectName: "titleDragArea"
        anchors.fill: parent
        acceptedButtons: Qt.LeftButton
        onPressed: if (bar.window) bar.window.startSystemMove()
        onDoubleClicked: {
            if (!bar.window)
                return
            if (bar.window.visibility === Window.Maximized)
                bar.window.showNormal()
            else
                bar.window.showMaximized()
        }
    }
    Text {
        objectName: "windowTitle"
        anchors.left: parent.left
        anchors.leftMargin: 16
        anchors.verticalCenter: parent.verticalCenter
        text: bar.texts.title
        font.pixelSize: 15
        font.bold: true
        color: AppTheme.onSurface
    }
    ShellIconButton {
        objectName: "backButton"
        x: 220
        anchors.verticalCenter: parent.verticalCenter
        glyph: AppIcons.glyph("arrow_back")
        tip: bar.texts.back
        enabled: bar.sidebar.backEnabled
        onClicked: bar.sidebar.back()
    }
    Row {
        anchors.right: parent.right
        anchors.rightMargin: 8
        anchors.verticalCenter: parent.verticalCenter
        spacing: 4
        ShellIconButton {
            objectName: "reconnectButton"
            glyph: AppIcons.glyph("refresh")
            tip: bar.texts.reconnect
            onClicked: bar.sidebar.reconnect()
        }
        ShellIconButton {
            objectName: "updateButton"
            visible: Shell.update.hasNewVersion
            glyph: AppIcons.glyph("system_update")
            tip: bar.texts.newVersion
            onClicked: bar.sidebar.openUpdate()
        }
        ShellIconButton {
            objectName: "themeButton"
            glyph: AppIcons.glyph("palette")
            tip: bar.texts.theme
            enabled: bar.sidebar.themeEnabled
            onClicked: bar.sidebar.openTheme()
        }
        ShellIconButton {
            objectName: "settingsButton"
            glyph: AppIcons.glyph("settings")
            tip: bar.texts.settings
            enabled: bar.sidebar.settingsEnabled
            onClicked: bar.sidebar.openSettings()
        }
        Item { width: 8; height: 1 }
        WindowButtons { window: bar.window }
    }
}
