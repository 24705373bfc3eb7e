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
        Keys.onReleased: event => {
            if (event.isAutoRepeat)
                return
            if (event.key === Qt.Key_Up) { flick.contentY -= 100; event.accepted = true }
            else if (event.key === Qt.Key_Down) { flick.contentY += 100; event.accepted = true }
        }
        Flickable {
            id: flick
            objectName: "logScroll"
            anchors.fill: parent
            contentHeight: logText.height + 32 + 76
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
