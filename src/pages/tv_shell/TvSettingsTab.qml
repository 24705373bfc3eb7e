import QtQuick
import Velorin

// The "Settings" tab of the TV shell: the TV settings page in one row scope. Entering the tab
// focuses the entry at the remembered index; a key that moves nothing goes to `edgeKey`.
FocusScope {
    id: tab
    objectName: "tvSettingsTab"
    property real topInset: 0
    // The TV settings page.
    property url pageSource
    signal edgeKey(int key)

    TvFocusTracking {
        id: tracking
        pageScope: tab
        sectionScopes: [row]
        followsFocusItem: true
        // the arrows and Back that moved nothing leave the tab; select stays with the row
        edgeMove: function(key) {
            if (key !== Qt.Key_Up && key !== Qt.Key_Down && key !== Qt.Key_Left && key !== Qt.Key_Right
                    && !TvKeys.isBack(key))
                return false
            tab.edgeKey(key)
            return true
        }
    }

    FocusScope {
        id: row
        objectName: "tvSettingsRow"
        anchors.fill: parent
        focus: true
        onActiveFocusChanged: if (activeFocus) tracking.restoreTvFocus(row)
        Loader {
            anchors.fill: parent
            focus: true
            source: tab.pageSource
            onLoaded: {
                if (item.topInset !== undefined)
                    item.topInset = tab.topInset
            }
        }
    }
}
