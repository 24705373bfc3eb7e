import QtQuick
import Velorin

// A one-line box that scrolls content too wide for it; content that fits stays still (centred
// when `centreWhenFits`). The content is `content`, or the plain `text` in `font` and `color`.
Item {
    id: marquee
    objectName: "marqueeText"
    property Component content: null
    property string text
    property font font
    property color color: AppTheme.onSurface
    property real speed: 40
    property bool loop: true
    property int startDelay: 1000
    property bool centreWhenFits: true
    // How far the content has scrolled, in px.
    property real scrollPosition: 0
    readonly property alias overflowing: layout.overflowing
    readonly property alias leadingSpace: layout.leadingSpace

    implicitHeight: first.item ? first.item.implicitHeight : 20
    clip: true

    MarqueeLayout {
        id: layout
        objectName: "marqueeLayout"
        contentWidth: first.item ? first.item.implicitWidth : 0
        boxWidth: marquee.width
        speed: marquee.speed
        loop: marquee.loop
        centreWhenFits: marquee.centreWhenFits
        onContentWidthChanged: marquee.restart()
        onOverflowingChanged: marquee.restart()
    }

    function restart() {
        scroll.stop()
        scrollPosition = 0
        if (layout.overflowing)
            delay.restart()
        else
            delay.stop()
    }

    Component {
        id: plainText
        Text {
            text: marquee.text
            font: marquee.font
            color: marquee.color
            textFormat: Text.PlainText
            maximumLineCount: 1
        }
    }

    Timer {
        id: delay
        objectName: "marqueeStartDelay"
        interval: marquee.startDelay
        onTriggered: scroll.restart()
    }
    NumberAnimation {
        id: scroll
        objectName: "marqueeScroll"
        target: marquee
        property: "scrollPosition"
        from: 0
        to: layout.distance
        duration: layout.durationMs
        easing.type: Easing.Linear
        // With loop, the end (content width + 10) is where the second copy began: starting over is the jump back.
        loops: marquee.loop ? Animation.Infinite : 1
    }

    Row {
        id: row
        objectName: "marqueeRow"
        x: -marquee.scrollPosition
        height: parent.height
        Item { width: layout.leadingSpace; height: 1 }
        Loader {
            id: first
            objectName: "marqueeContent"
            anchors.verticalCenter: parent.verticalCenter
            sourceComponent: marquee.content ? marquee.content : plainText
        }
        Item { width: layout.gap; height: 1 }
        Loader {
            objectName: "marqueeCopy"
            anchors.verticalCenter: parent.verticalCenter
            active: layout.overflowing
            sourceComponent: first.sourceComponent
        }
    }
}
