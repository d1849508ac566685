import QtQuick
import Lumadrop

// One of the three window controls at the right of the title bar.
WinPressable {
    id: control
    property string glyph
    property bool closeControl: false
    width: 46
    height: 48
    tip: label

    Rectangle {
        anchors.fill: parent
        color: control.hoveredLook || control.focusedLook
               ? (control.closeControl ? Theme.closeRed : Qt.rgba(1, 1, 1, 0.055))
               : Qt.rgba(1, 1, 1, 0)
        Behavior on color {
            ColorAnimation { duration: Theme.motion(260); easing.type: Easing.Bezier; easing.bezierCurve: [0.2, 0.8, 0.2, 1, 1, 1] }
        }
    }
    Glyph {
        anchors.centerIn: parent
        kind: control.glyph
        color: control.hoveredLook || control.focusedLook ? Theme.brightText : Theme.softText
    }
}
