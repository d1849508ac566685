import QtQuick
import Lumadrop

// A dialog footer button: primary (accent, or faint while disabled) or secondary (no fill).
WinPressable {
    id: button
    property bool primary: true
    implicitWidth: caption.implicitWidth + 36
    implicitHeight: 40
    radii: Theme.signatureRadius(17, !primary)

    SignatureShape {
        anchors.fill: parent
        radii: button.radii
        scale: button.pressedLook ? 0.985 : 1
        color: button.primary ? (button.enabled ? (button.hoveredLook ? Theme.accentHover : Theme.accent)
                                                : Qt.rgba(1, 1, 1, 0.05))
                              : (button.hoveredLook ? Qt.rgba(1, 1, 1, 0.07) : "transparent")
    }
    Text {
        id: caption
        anchors.centerIn: parent
        text: button.label
        font.family: Theme.textFont
        font.pixelSize: 13
        font.weight: Font.DemiBold
        color: button.primary ? (button.enabled ? Theme.onAccent : Theme.quietGrey) : Theme.softText
    }
}
