import QtQuick

// A small determinate ring, white at 70 %, filled clockwise from the top to `progress`.
Canvas {
    id: ring
    property real progress: 0
    implicitWidth: 14
    implicitHeight: 14
    onProgressChanged: requestPaint()
    onPaint: {
        const ctx = getContext("2d")
        ctx.reset()
        const r = Math.min(width, height) / 2 - 1.5
        ctx.lineWidth = 2
        ctx.strokeStyle = Qt.rgba(1, 1, 1, 0.2)
        ctx.beginPath()
        ctx.arc(width / 2, height / 2, r, 0, 2 * Math.PI)
        ctx.stroke()
        ctx.strokeStyle = Qt.rgba(1, 1, 1, 0.7)
        ctx.beginPath()
        const start = -Math.PI / 2
        ctx.arc(width / 2, height / 2, r, start, start + 2 * Math.PI * Math.max(0, Math.min(1, progress)))
        ctx.stroke()
    }
}
