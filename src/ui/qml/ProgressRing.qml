import QtQuick
import Lumadrop

// A ring of the given diameter showing value (0 to 1) from the top, clockwise, on a track.
Canvas {
    id: ring
    property real value: 0
    property color color: Theme.accent
    property color track: Theme.line
    property real lineWidth: 4
    property bool spinning: false
    antialiasing: true
    onValueChanged: requestPaint()
    onColorChanged: requestPaint()
    onTrackChanged: requestPaint()

    RotationAnimation on rotation {
        running: ring.spinning && ring.visible && !Theme.reduceMotion
        from: 0; to: 360; duration: 1100
        loops: Animation.Infinite
    }

    onPaint: {
        const c = getContext("2d")
        c.reset()
        const r = (Math.min(width, height) - lineWidth) / 2
        c.lineWidth = lineWidth
        c.lineCap = "round"
        if (track.a > 0) {
            c.strokeStyle = track
            c.beginPath(); c.arc(width / 2, height / 2, r, 0, 2 * Math.PI, false); c.stroke()
        }
        const v = ring.spinning ? 0.3 : Math.max(0, Math.min(1, value))
        if (v <= 0)
            return
        c.strokeStyle = color
        c.beginPath()
        c.arc(width / 2, height / 2, r, -Math.PI / 2, -Math.PI / 2 + 2 * Math.PI * v, false)
        c.stroke()
    }
}
