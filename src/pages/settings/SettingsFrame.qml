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
    property real bottomSpace: PageSpace.listBottomSpace
    property alias flickable: flick
    property url decoration
    // the tallest the decoration is drawn; it also keeps to 0.6 of its column's smaller side
    property real decorationMaxHeight: 300
    readonly property bool decorated: AppFlags.tvMode && decoration.toString().length > 0

    // A remote has no pointer: the page is the keys' as it opens and when it shows again.
    // Rows that come later, or are made anew (a page that loads them), take it while the page
    // shows and no row of it has the focus: such a page calls `rowsChanged`.
    function takeFocus() {
        if (AppFlags.tvMode)
            flick.focusRow()
    }
    function rowsChanged() {
        if (AppFlags.tvMode && frame.StackView.status === StackView.Active)
            Qt.callLater(() => {
                if (!flick.holds(frame.Window.activeFocusItem))
                    frame.takeFocus()
            })
    }
    Component.onCompleted: Qt.callLater(frame.takeFocus)
    // (later: the stack gives the page item itself the focus once it is shown again)
    StackView.onActivated: Qt.callLater(frame.takeFocus)
    Connections {
        target: flick
        function onContentHeightChanged() { frame.rowsChanged() }
    }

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
