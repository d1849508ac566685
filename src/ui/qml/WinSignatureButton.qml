import QtQuick
import Lumadrop

// The accent-filled action button.
WinPressable {
    id: button
    radii: [18, 12, 14, 17]
    implicitWidth: caption.implicitWidth + 30
    implicitHeight: caption.implicitHeight + 16 + Theme.densityAdjust
    opacity: enabled ? 1 : 0.45
    Behavior on opacity { NumberAnimation { duration: 150 } }

    SignatureShape {
        anchors.fill: parent
        radii: button.radii
        color: button.hoveredLook ? Theme.accentHover : Theme.accent
        scale: button.pressedLook ? 0.98 : 1
    }
    Text {
        id: caption
        anchors.centerIn: parent
        text: button.label
        font.family: Theme.displayFont
        font.pixelSize: 13
        font.weight: Font.DemiBold
        color: Theme.onAccent
    }
}
