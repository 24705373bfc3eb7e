import QtQuick
import Velorin

// The settings page filling the window.
Item {
    anchors.fill: parent
    Rectangle { anchors.fill: parent; color: AppTheme.background }
    AutoDownloadSettingsPage { anchors.fill: parent }
}
