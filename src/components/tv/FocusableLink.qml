import QtQuick
import Velorin

// A piece of text that can be focused and tapped (the artist and album names of a TV card).
Item {
    id: link
    objectName: "focusableLink"
    property string text
    property color color: Qt.rgba(1, 1, 1, 0.7)
    property real fontSize: 16
    property int fontWeight: Font.Normal
    // more than one: the text wraps, with an ellipsis after the last line
    property int maximumLineCount: 1
    readonly property bool focused: activeFocus
    signal tapped()
    signal focusChange(bool focused)

    activeFocusOnTab: true
    implicitWidth: label.implicitWidth + 8
    implicitHeight: label.implicitHeight + 4
    clip: true

    onActiveFocusChanged: {
        if (!activeFocus)
            selectDown = false
        link.focusChange(activeFocus)
    }
    // Select acts when it is let go (a key-up left over would act on the page the link opens),
    // and only when it also went down here.
    property bool selectDown: false
    Keys.onPressed: (event) => {
        event.accepted = TvKeys.isSelect(event.key)
        if (event.accepted && !event.isAutoRepeat)
            link.selectDown = true
    }
    Keys.onReleased: (event) => {
        event.accepted = TvKeys.isSelect(event.key)
        if (event.accepted && !event.isAutoRepeat && link.selectDown) {
            link.selectDown = false
            link.tapped()
        }
    }

    Rectangle {
        anchors.fill: parent
        radius: 4
        color: "white"
        visible: link.focused
    }
    Text {
        id: label
        objectName: "focusableLinkText"
        x: 4
        y: 2
        width: Math.min(implicitWidth, link.width - 8)
        elide: Text.ElideRight
        wrapMode: link.maximumLineCount > 1 ? Text.Wrap : Text.NoWrap
        maximumLineCount: link.maximumLineCount
        font.pixelSize: link.fontSize
        font.weight: link.fontWeight
        textFormat: Text.PlainText
        color: link.focused ? "black" : link.color
        text: link.text
    }
    TapHandler {
        onTapped: {
            link.forceActiveFocus(Qt.MouseFocusReason)
            link.tapped()
        }
    }
}
