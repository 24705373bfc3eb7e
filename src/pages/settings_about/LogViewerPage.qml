import QtQuick
import QtQuick.Controls
import Velorin

// The end of the newest log file; the arrow keys scroll it by 100 pixels on release.
PageScaffold {
    id: page
    objectName: "logViewerPage"
    property LogViewerController controller: LogViewerController {}
    title: controller.texts.title

    Component.onCompleted: controller.loadLatestLog()
    Connections {
        target: page.controller
        function onLoaded() { Qt.callLater(() => flick.contentY = Math.max(0, flick.contentHeight - flick.height)) }
    }

    FocusScope {
        anchors.fill: parent
        focus: true
        Component.onCompleted: forceActiveFocus()
        // A release jumps 100 pixels, up to 100 past either end, and the text then settles back
        // within its bounds: pressing on at an end never carries it further off.
        Keys.onReleased: event => {
            if (event.isAutoRepeat || (event.key !== Qt.Key_Up && event.key !== Qt.Key_Down))
                return
            event.accepted = true
            const top = flick.originY
            const end = top + Math.max(0, flick.contentHeight - flick.height)
            const step = event.key === Qt.Key_Up ? -100 : 100
            flick.contentY = Math.max(top - 100, Math.min(end + 100, flick.contentY + step))
            settle.restart()
        }
        Timer {
            id: settle
            interval: 150
            onTriggered: flick.returnToBounds()
        }
        Flickable {
            id: flick
            objectName: "logScroll"
            anchors.fill: parent
            contentHeight: logText.height + 32 + PageSpace.listBottomSpace
            clip: true
            boundsBehavior: Flickable.StopAtBounds
            onMovementEnded: returnToBounds()
            ScrollBar.vertical: ScrollBar {}
            TextEdit {
                id: logText
                objectName: "logText"
                x: 16
                y: 16
                width: Math.min(flick.width - 32, 800)
                readOnly: true
                selectByMouse: true
                wrapMode: TextEdit.Wrap
                textFormat: TextEdit.PlainText
                font.pixelSize: 16
                TextLineHeight.factor: 1.5
                color: AppTheme.onBackground
                text: page.controller.logText
            }
        }
    }
}
