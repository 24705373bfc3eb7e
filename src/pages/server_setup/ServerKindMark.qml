import QtQuick
import Velorin

// A server kind's mark in a rounded box: its initial on its colour; without a kind an empty
// box with a grey dashed border.
Item {
    id: mark
    property string letter
    property color fill: "transparent"
    property int size: 80
    implicitWidth: size
    implicitHeight: size

    Rectangle {
        anchors.fill: parent
        visible: mark.letter.length > 0
        radius: mark.size * 0.15
        color: mark.fill
        Text {
            anchors.centerIn: parent
            text: mark.letter
            color: "white"
            font.bold: true
            font.pixelSize: mark.size * 0.5
        }
    }
    Canvas {
        objectName: "emptyKindMark"
        anchors.centerIn: parent
        width: mark.size - 4
        height: mark.size - 4
        visible: mark.letter.length === 0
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
