import QtQuick
import Lumadrop

// One of the mode dock's two buttons.
WinPressable {
    id: button
    property string glyph
    property bool current: false
    selected: current
    width: 154
    height: 60 + Theme.densityAdjust
    radii: [32, 22, 25, 30]
    readonly property color ink: current ? Theme.brightText : hoveredLook ? Theme.softText : Theme.quietGrey

    SignatureShape {
        anchors.fill: parent
        radii: button.radii
        color: button.hoveredLook && !button.current ? Qt.rgba(1, 1, 1, 0.025) : "transparent"
    }
    Row {
        anchors.centerIn: parent
        spacing: 8
        scale: button.pressedLook ? 0.98 : 1
        Glyph {
            anchors.verticalCenter: parent.verticalCenter
            kind: button.glyph
            color: button.ink
            scale: 25 / 16
        }
        Text {
            anchors.verticalCenter: parent.verticalCenter
            text: button.label
            font.family: Theme.displayFont
            font.pixelSize: 12
            font.weight: Font.DemiBold
            color: button.ink
            Behavior on color { ColorAnimation { duration: Theme.motion(300) } }
        }
    }
}
