import QtQuick
import QtQuick.Controls as C
import Lumadrop

// A modal dialog over the whole window on a dimming barrier; a click on the barrier closes it. It
// enters with a fade and a growth from enterScale.
C.Popup {
    id: dialog
    property real enterScale: 0.97
    property int enterMs: 200
    // Below the window's drawn title bar (it stays in sight), with a margin all round. A dialog taller than
    // roomHeight lets its body scroll, never its actions.
    readonly property real titleBarHeight: 48
    readonly property real edgeMargin: 24
    readonly property real roomHeight: parent ? parent.height - titleBarHeight - 2 * edgeMargin : 600
    parent: C.Overlay.overlay
    x: parent ? Math.round((parent.width - width) / 2) : 0
    y: parent ? Math.round(titleBarHeight + Math.max(edgeMargin, (parent.height - titleBarHeight - height) / 2)) : 0
    modal: true
    focus: true
    padding: 0
    closePolicy: C.Popup.CloseOnEscape | C.Popup.CloseOnPressOutside
    background: null

    C.Overlay.modal: Rectangle {
        color: Qt.rgba(0x05 / 255, 0x09 / 255, 0x12 / 255, 0.69)
        Accessible.role: Accessible.Button
        Accessible.name: Texts.s.wtClose
    }
    enter: Transition {
        NumberAnimation { property: "opacity"; from: 0; to: 1; duration: Theme.motion(dialog.enterMs); easing.type: Easing.BezierSpline; easing.bezierCurve: [0.16, 1.0, 0.3, 1.0, 1, 1] }
        NumberAnimation { property: "scale"; from: dialog.enterScale; to: 1; duration: Theme.motion(dialog.enterMs); easing.type: Easing.BezierSpline; easing.bezierCurve: [0.16, 1.0, 0.3, 1.0, 1, 1] }
    }
    exit: Transition {
        NumberAnimation { property: "opacity"; from: 1; to: 0; duration: Theme.motion(dialog.enterMs); easing.type: Easing.InCubic }
        NumberAnimation { property: "scale"; from: 1; to: dialog.enterScale; duration: Theme.motion(dialog.enterMs); easing.type: Easing.InCubic }
    }
}
