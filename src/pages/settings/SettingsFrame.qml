import QtQuick
import QtQuick.Controls
import Velorin

// The frame of a settings page: the title over a scrolling column of sections, with room below
// the last one so the player bar never covers it. In the TV layout a page's decoration picture
// (AppPictures.tvDecoration) stands beside the list, in translucent white.
PageScaffold {
    id: frame
    default property alias sections: flick.sections
    property real topSpace: 8
    property real bottomSpace: 76
    property alias flickable: flick
    property url decoration
    // the tallest the decoration is drawn; it also keeps to 0.6 of its column's smaller side
    property real decorationMaxHeight: 300
    readonly property bool decorated: AppFlags.tvMode && decoration.toString().length > 0

    // A remote has no pointer: the page is the keys' as it opens and when it shows again.
    Component.onCompleted: if (AppFlags.tvMode) Qt.callLater(flick.focusRow)
    StackView.onActivated: if (AppFlags.tvMode) flick.focusRow()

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

    SettingsList {
        id: flick
        anchors.left: decorationColumn.right
        anchors.right: parent.right
        anchors.top: parent.top
        anchors.bottom: parent.bottom
        topSpace: frame.topSpace
        bottomSpace: frame.bottomSpace
    }
}
