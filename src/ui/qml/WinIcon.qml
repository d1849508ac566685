import QtQuick
import Lumadrop

// Line icons of the transfer page, drawn on a 24 grid and scaled to size.
Canvas {
    id: icon
    property string kind
    property color color: WinTheme.softText
    property real size: 17
    property real stroke: 1.8
    width: size
    height: size
    antialiasing: true
    onKindChanged: requestPaint()
    onColorChanged: requestPaint()
    onSizeChanged: requestPaint()

    onPaint: {
        const c = getContext("2d")
        c.reset()
        c.scale(width / 24, height / 24)
        c.strokeStyle = icon.color
        c.fillStyle = icon.color
        c.lineWidth = icon.stroke * 24 / Math.max(width, 1)
        c.lineCap = "round"
        c.lineJoin = "round"
        const line = (pts) => { c.beginPath(); c.moveTo(pts[0], pts[1]); for (let i = 2; i < pts.length; i += 2) c.lineTo(pts[i], pts[i + 1]); c.stroke() }
        const box = (x, y, w, h, r) => { c.beginPath(); c.roundedRect(x, y, w, h, r, r); c.stroke() }
        const ring = (x, y, r, a0, a1) => { c.beginPath(); c.arc(x, y, r, a0, a1, false); c.stroke() }
        switch (icon.kind) {
        case "plus": line([12, 5, 12, 19]); line([5, 12, 19, 12]); break
        case "check": line([5, 12.5, 10, 17.5, 19, 7]); break
        case "cross": line([6, 6, 18, 18]); line([18, 6, 6, 18]); break
        case "up": case "arrowUp": line([12, 19, 12, 5]); line([6, 11, 12, 5, 18, 11]); break
        case "download": line([12, 4, 12, 16]); line([6, 10, 12, 16, 18, 10]); line([5, 20, 19, 20]); break
        case "restart": ring(12, 12.5, 7.5, -Math.PI * 0.3, Math.PI * 1.35); line([16.5, 2.5, 18.1, 6.6, 13.9, 7.6]); break
        case "files": box(6, 3, 12, 16, 2); line([9, 8, 15, 8]); line([9, 12, 15, 12]); line([9, 21, 19, 21, 19, 7]); break
        case "folder": line([3, 7, 3, 19, 21, 19, 21, 9, 11, 9, 9, 6, 3, 6, 3, 7]); break
        case "openFolder": line([3, 18, 3, 6, 9, 6, 11, 8, 18, 8, 18, 11]); line([3, 18, 6, 11, 22, 11, 19, 18, 3, 18]); break
        case "text": line([5, 6, 19, 6]); line([12, 6, 12, 19]); break
        case "notes": box(5, 3, 14, 18, 2.5); line([9, 8, 15, 8]); line([9, 12, 15, 12]); line([9, 16, 13, 16]); break
        case "qr": box(3.5, 3.5, 7, 7, 1); box(13.5, 3.5, 7, 7, 1); box(3.5, 13.5, 7, 7, 1); line([14, 14, 14, 14.2]); line([18, 14, 20, 14]); line([14, 18, 14, 20, 16, 20]); line([19, 18, 19, 20]); break
        case "refresh": ring(12, 12, 7.5, -0.3, 4.6); line([19.3, 4.5, 19.3, 9, 15, 9]); break
        case "sync": ring(12, 12, 7.5, 0.4, 2.8); ring(12, 12, 7.5, 3.5, 5.9); line([19.5, 4, 19.5, 8.5, 15, 8.5]); line([4.5, 20, 4.5, 15.5, 9, 15.5]); break
        case "devices": box(3, 5, 13, 10, 1.5); line([6, 19, 13, 19]); box(17, 8, 5, 11, 1.2); break
        case "stack": line([12, 3, 21, 8, 12, 13, 3, 8, 12, 3]); line([3, 12, 12, 17, 21, 12]); line([3, 16, 12, 21, 21, 16]); break
        case "error": ring(12, 12, 9, 0, 2 * Math.PI); line([12, 7, 12, 13]); line([12, 16.5, 12, 16.6]); break
        case "checkCircle": ring(12, 12, 9, 0, 2 * Math.PI); line([8, 12.5, 11, 15.5, 16.5, 9]); break
        case "warning": line([12, 3, 22, 20, 2, 20, 12, 3]); line([12, 9, 12, 14]); line([12, 17, 12, 17.1]); break
        case "clock": ring(12, 12, 9, 0, 2 * Math.PI); line([12, 7, 12, 12, 15.5, 14]); break
        case "copy": box(8, 8, 12, 12, 2); line([16, 5, 16, 4, 4, 4, 4, 16, 5, 16]); break
        case "paste": box(5, 5, 14, 16, 2); box(9, 3, 6, 4, 1); break
        default: break
        }
    }
}
