import QtQuick
import Velorin

// The multi-select bar a song list puts in the player bar's place: its action buttons in a row
// that scrolls sideways when narrow, then the tick that leaves select mode.
Item {
    id: bar
    objectName: "selectionActionBar"
    // { key, icon } from the list's controller
    property var buttons: []
    readonly property color iconColor: AppTheme.dark ? "white" : "black"
    signal action(string key)
    signal close()

    implicitHeight: 64

    ListView {
        id: row
        objectName: "selectionActions"
        anchors { left: parent.left; leftMargin: 24; right: closeButton.left; rightMargin: 8
                  verticalCenter: parent.verticalCenter }
        height: 40
        orientation: ListView.Horizontal
        spacing: 8
        clip: true
        boundsBehavior: Flickable.StopAtBounds
        model: bar.buttons
        delegate: SongListIconButton {
            required property var modelData
            objectName: "selectionAction_" + modelData.key
            icon: modelData.icon
            iconColor: bar.iconColor
            iconSize: 26
            onClicked: bar.action(modelData.key)
        }
    }
    SongListIconButton {
        id: closeButton
        objectName: "selectionClose"
        anchors { right: parent.right; rightMargin: 24; verticalCenter: parent.verticalCenter }
        icon: "check"
        iconColor: bar.iconColor
        iconSize: 26
        onClicked: bar.close()
    }
}
