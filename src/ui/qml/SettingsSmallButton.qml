import QtQuick
import Lumadrop

// A small outlined button at the end of a setting row; dimmed and inert without an action.
WinPressable {
    id: button
    property bool danger: false
    radii: [9, 9, 9, 9]
    implicitWidth: caption.implicitWidth + 24
    implicitHeight: 30 + Theme.densityAdjust
    opacity: enabled ? 1 : 0.45

    Rectangle {
        anchors.fill: parent
        radius: 9
        color: button.danger ? Qt.rgba(Theme.failureRed.r, Theme.failureRed.g, Theme.failureRed.b,
                                       button.hoveredLook ? 0.22 : 0.14)
                             : Qt.rgba(1, 1, 1, button.hoveredLook ? 0.09 : 0.05)
        border.width: 1
        border.color: button.danger ? Qt.rgba(Theme.failureRed.r, Theme.failureRed.g, Theme.failureRed.b, 0.4)
                                    : Qt.rgba(1, 1, 1, 0.1)
        scale: button.pressedLook ? 0.97 : 1
    }
    Text {
        id: caption
        anchors.centerIn: parent
        text: button.label
        font.family: Theme.textFont
        font.pixelSize: 13
        font.weight: Font.Medium
        color: button.danger ? Theme.failureRed : Theme.brightText
    }
}
