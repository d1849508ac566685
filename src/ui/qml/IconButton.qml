import QtQuick
import Lumadrop

// A round glyph button whose label is also its tooltip.
WinPressable {
    id: button
    property string glyph
    property color glyphColor: Theme.softText
    tip: label
    width: 40 + Theme.densityAdjust
    height: 40 + Theme.densityAdjust
    radii: [width / 2, width / 2, width / 2, width / 2]

    Rectangle {
        anchors.fill: parent
        radius: width / 2
        color: button.hoveredLook || button.focusedLook ? Qt.rgba(1, 1, 1, 0.055) : "transparent"
    }
    Glyph {
        anchors.centerIn: parent
        kind: button.glyph
        color: button.hoveredLook ? Theme.brightText : button.glyphColor
    }
}
