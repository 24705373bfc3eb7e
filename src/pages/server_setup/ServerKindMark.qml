import QtQuick
import Velorin

// A server kind's mark (its picture, AppPictures.serverKindLogo); without a kind an empty box
// with a grey dashed border.
Item {
    id: mark
    property url logo
    property int size: 80
    readonly property bool shown: logo.toString().length > 0
    implicitWidth: size
    implicitHeight: size

    Image {
        objectName: "serverKindLogo"
        anchors.fill: parent
        visible: mark.shown
        source: mark.logo
        sourceSize.width: mark.size
        sourceSize.height: mark.size
        fillMode: Image.PreserveAspectFit
        smooth: true
    }
    Canvas {
        objectName: "emptyKindMark"
        anchors.centerIn: parent
        width: mark.size - 4
        height: mark.size - 4
        visible: !mark.shown
        onPaint: {
            const ctx = getContext("2d")
            ctx.reset()
            ctx.strokeStyle = "grey"
            ctx.lineWidth = 2
            ctx.setLineDash([3, 1])
            const r = 11, w = width - 2, h = height - 2
            ctx.beginPath()
            ctx.moveTo(1 + r, 1)
            ctx.arcTo(1 + w, 1, 1 + w, 1 + h, r)
            ctx.arcTo(1 + w, 1 + h, 1, 1 + h, r)
            ctx.arcTo(1, 1 + h, 1, 1, r)
            ctx.arcTo(1, 1, 1 + w, 1, r)
            ctx.closePath()
            ctx.stroke()
        }
    }
}
