import QtQuick
import QtQuick.Controls
import Velorin

// The frame of a settings page: the title over a scrolling column of sections, with room below
// the last one so the player bar never covers it. In the TV layout a page's decoration picture
// (AppPictures.tvDecoration) stands beside the list, in translucent white.
PageScaffold {
    id: frame
    default property alias sections: column.data
    property real topSpace: 8
    property real bottomSpace: 76
    property alias flickable: flick
    property url decoration
    // the tallest the decoration is drawn; it also keeps to 0.6 of its column's smaller side
    property real decorationMaxHeight: 300
    readonly property bool decorated: AppFlags.tvMode && decoration.toString().length > 0

    Item {
        id: decorationColumn
        objectName: "settingsDecorationColumn"
        visible: frame.decorated
        anchors.left: parent.left
        anchors.top: parent.top
        anchors.bottom: parent.bottom
        width: frame.decorated ? parent.width / 2 : 0
        Image {
            objectName: "settingsDecoration"
            readonly property real side: Math.min(frame.decorationMaxHeight,
                                                  0.6 * Math.min(decorationColumn.width, decorationColumn.height))
            anchors.centerIn: parent
            width: side
            height: side
            source: frame.decorated ? frame.decoration : ""
            sourceSize.width: side
            sourceSize.height: side
            fillMode: Image.PreserveAspectFit
            opacity: 0.54
            asynchronous: true
        }
    }

    Flickable {
        id: flick
        objectName: "settingsList"
        anchors.left: decorationColumn.right
        anchors.right: parent.right
        anchors.top: parent.top
        anchors.bottom: parent.bottom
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
