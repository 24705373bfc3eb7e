import QtQuick
import QtQuick.Controls
import Velorin

// The 50-unit title bar: the product name on a window-drag area, then the back button, the
// offline badge while the network is not usable or the server does not answer, the reconnect,
// update, theme and settings buttons and the window buttons. Over the server chooser only the
// name and the window buttons show: the other buttons act on the pages the chooser hides.
Item {
    id: bar
    property var window
    property bool actionsShown: true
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
        visible: bar.actionsShown
        enabled: bar.sidebar.backEnabled
        onClicked: bar.sidebar.back()
    }
    Row {
        anchors.right: parent.right
        anchors.rightMargin: 8
        anchors.verticalCenter: parent.verticalCenter
        spacing: 4
        AbstractButton {
            id: offlineBadge
            objectName: "offlineBadge"
            visible: bar.actionsShown && (bar.sidebar.networkOffline || bar.sidebar.serverUnreachable
                                          || bar.sidebar.libraryCopyUnfinished)
            anchors.verticalCenter: parent.verticalCenter
            implicitHeight: 28
            implicitWidth: badgeRow.implicitWidth + 20
            hoverEnabled: true
            ToolTip.visible: hovered
            ToolTip.text: bar.texts.offlineTip
            ToolTip.delay: 500
            background: Rectangle {
                radius: height / 2
                color: offlineBadge.hovered ? Qt.darker(AppTheme.surfaceVariant, 1.08) : AppTheme.surfaceVariant
            }
            contentItem: Item {
                Row {
                    id: badgeRow
                    anchors.centerIn: parent
                    spacing: 6
                    Text {
                        anchors.verticalCenter: parent.verticalCenter
                        text: AppIcons.glyph(bar.texts.offlineGlyph)
                        font.family: AppIcons.fontFamily
                        font.pixelSize: 16
                        color: AppTheme.onSurfaceVariant
                    }
                    Text {
                        objectName: "offlineBadgeText"
                        anchors.verticalCenter: parent.verticalCenter
                        text: bar.texts.offline
                        font.pixelSize: 13
                        color: AppTheme.onSurfaceVariant
                    }
                }
            }
            onClicked: bar.sidebar.openOffline()
            Keys.onReturnPressed: clicked()
            Keys.onEnterPressed: clicked()
            FocusRing { radius: height / 2 }
        }
        ShellIconButton {
            objectName: "reconnectButton"
            visible: bar.actionsShown
            glyph: AppIcons.glyph("refresh")
            tip: bar.texts.reconnect
            onClicked: bar.sidebar.reconnect()
        }
        ShellIconButton {
            objectName: "updateButton"
            visible: bar.actionsShown && Shell.update.hasNewVersion
            glyph: AppIcons.glyph("system_update")
            tip: bar.texts.newVersion
            onClicked: bar.sidebar.openUpdate()
        }
        ShellIconButton {
            objectName: "themeButton"
            visible: bar.actionsShown
            glyph: AppIcons.glyph("palette")
            tip: bar.texts.theme
            enabled: bar.sidebar.themeEnabled
            onClicked: bar.sidebar.openTheme()
        }
        ShellIconButton {
            objectName: "settingsButton"
            visible: bar.actionsShown
            glyph: AppIcons.glyph("settings")
            tip: bar.texts.settings
            enabled: bar.sidebar.settingsEnabled
            onClicked: bar.sidebar.openSettings()
        }
        Item { width: 8; height: 1 }
        WindowButtons { window: bar.window }
    }
}
