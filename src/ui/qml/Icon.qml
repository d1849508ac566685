import QtQuick
import Lumadrop

// Line icons of the transfer page, drawn on a 24 grid and scaled to size.
Canvas {
    id: icon
    property string kind
    property color color: Theme.softText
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
        case "device": box(3, 4, 18, 12, 2); line([9, 20, 15, 20]); line([12, 16, 12, 20]); break
        case "palette": ring(12, 12, 9, 0, 2 * Math.PI); line([8, 9, 8, 9.1]); line([12, 7, 12, 7.1]); line([16, 9, 16, 9.1]); line([16, 14, 16, 14.1]); break
        case "power": ring(12, 13, 7.5, -1.05, 4.19); line([12, 3, 12, 11]); break
        case "tray": line([3, 14, 8, 14, 10, 17, 14, 17, 16, 14, 21, 14]); box(3, 5, 18, 15, 2); break
        case "sound": line([4, 9, 8, 9, 13, 5, 13, 19, 8, 15, 4, 15, 4, 9]); ring(14, 12, 4.5, -0.9, 0.9); ring(14, 12, 8, -0.8, 0.8); break
        case "globe": ring(12, 12, 9, 0, 2 * Math.PI); line([3, 12, 21, 12]); c.beginPath(); c.ellipse(8, 3, 8, 18); c.stroke(); break
        case "download": line([12, 4, 12, 15]); line([7, 10, 12, 15, 17, 10]); line([5, 20, 19, 20]); break
        case "size": box(4, 4, 16, 16, 3); line([8, 15, 8, 9, 12, 13, 16, 9, 16, 15]); break
        case "trusted": ring(10, 8, 4, 0, 2 * Math.PI); line([3, 20, 3, 19, 5, 15, 10, 14, 13, 15]); line([14, 18, 16.5, 20.5, 21, 15]); break
        case "shield": line([12, 3, 20, 6, 20, 12, 12, 21, 4, 12, 4, 6, 12, 3]); line([8.5, 12, 11, 14.5, 15.5, 9.5]); break
        case "key": ring(8, 15, 4.5, 0, 2 * Math.PI); line([11, 12, 20, 3]); line([16, 7, 19, 10]); line([18, 5, 20, 7]); break
        case "wifi": ring(12, 19, 15, 3.93, 5.5); ring(12, 19, 10, 3.93, 5.5); ring(12, 19, 5, 3.93, 5.5); line([12, 19, 12, 19.1]); break
        case "sparkle": line([12, 3, 13.5, 10.5, 21, 12, 13.5, 13.5, 12, 21, 10.5, 13.5, 3, 12, 10.5, 10.5, 12, 3]); break
        case "wave": line([3, 12, 6, 8, 9, 12, 12, 16, 15, 12, 18, 8, 21, 12]); break
        case "pause": ring(12, 12, 9, 0, 2 * Math.PI); line([10, 9, 10, 15]); line([14, 9, 14, 15]); break
        case "info": ring(12, 12, 9, 0, 2 * Math.PI); line([12, 11, 12, 16]); line([12, 8, 12, 8.1]); break
        case "external": line([14, 4, 20, 4, 20, 10]); line([20, 4, 11, 13]); line([18, 14, 18, 20, 4, 20, 4, 6, 10, 6]); break
        case "chevron": line([9, 6, 15, 12, 9, 18]); break
        case "shuffle": line([3, 7, 7, 7, 15, 17, 20, 17]); line([3, 17, 7, 17, 15, 7, 20, 7]); line([17, 4, 20, 7, 17, 10]); line([17, 14, 20, 17, 17, 20]); break
        case "trash": line([4, 7, 20, 7]); line([9, 7, 9, 4, 15, 4, 15, 7]); line([6, 7, 7, 20, 17, 20, 18, 7]); break
        case "search": ring(10.5, 10.5, 6.5, 0, 2 * Math.PI); line([15.5, 15.5, 20, 20]); break
        case "bug": box(7, 7, 10, 13, 5); line([12, 10, 12, 20]); line([3, 12, 7, 12]); line([17, 12, 21, 12]); line([9, 7, 8, 4]); line([15, 7, 16, 4]); break
        case "doc": line([6, 3, 14, 3, 19, 8, 19, 21, 6, 21, 6, 3]); line([9, 12, 16, 12]); line([9, 16, 16, 16]); break
        case "general": ring(12, 12, 3, 0, 2 * Math.PI); ring(12, 12, 8.5, 0, 2 * Math.PI); break
        case "transfers": line([7, 4, 7, 20]); line([3, 16, 7, 20, 11, 16]); line([17, 20, 17, 4]); line([13, 8, 17, 4, 21, 8]); break
        case "lock": box(5, 11, 14, 10, 2); line([8, 11, 8, 7.5]); ring(12, 7.5, 4, 3.14, 6.28); line([16, 7.5, 16, 11]); break
        case "appearance": ring(12, 12, 9, 0, 2 * Math.PI); c.beginPath(); c.arc(12, 12, 9, -Math.PI / 2, Math.PI / 2, false); c.closePath(); c.fill(); break
        default: break
        }
    }
}
