import QtQuick
import QtQuick.Controls
import Velorin

// "/text_viewer?title=&text=": one long text to read with a mouse or a remote; Up and Down
// move it by 100 px.
PageScaffold {
    id: page
    objectName: "textViewerPage"
    property string text: ""
    readonly property real step: 100
    readonly property real bottomSpace: PageSpace.listBottomSpace

    Flickable {
        id: scroller
        objectName: "textViewerScroller"
        anchors.fill: parent
        contentWidth: width
        contentHeight: body.height + 16 + page.bottomSpace
        clip: true
        focus: true
        boundsBehavior: Flickable.StopAtBounds
        ScrollBar.vertical: ScrollBar {}
        Component.onCompleted: forceActiveFocus()
        Keys.onDownPressed: contentY = Math.min(Math.max(0, contentHeight - height), contentY + page.step)
        Keys.onUpPressed: contentY = Math.max(0, contentY - page.step)

        TextEdit {
            id: body
            objectName: "textViewerText"
            width: Math.min(800, scroller.width - 32)
            x: (scroller.width - width) / 2
            y: 16
            readOnly: true
            selectByMouse: true
            wrapMode: TextEdit.Wrap
            textFormat: TextEdit.PlainText
            font.pixelSize: 16
            TextLineHeight.factor: 1.5
            color: AppTheme.onSurface
            selectionColor: AppTheme.primary
            selectedTextColor: AppTheme.onPrimary
            text: page.text
        }
    }
}
