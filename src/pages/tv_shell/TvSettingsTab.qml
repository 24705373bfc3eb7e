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
        edgeMove: function(key) {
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
