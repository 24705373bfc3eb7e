import QtQuick
import QtQuick.Controls
import Velorin

// The frame of a settings page: the title over a scrolling column of sections, with room below
// the last one so the player bar never covers it.
PageScaffold {
    id: frame
    default property alias sections: column.data
    property real topSpace: 8
    property real bottomSpace: 76
    property alias flickable: flick

    Flickable {
        id: flick
        objectName: "settingsList"
        anchors.fill: parent
        contentHeight: column.height + frame.topSpace + frame.bottomSpace
        clip: true
        boundsBehavior: Flickable.StopAtBounds
        ScrollBar.vertical: ScrollBar {}
        Column {
            id: column
            x: Math.max(24, (flick.width - 760) / 2)
            y: frame.topSpace
            width: Math.min(flick.width - 48, 760)
            spacing: 18
        }
    }
}
