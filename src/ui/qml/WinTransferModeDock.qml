import QtQuick
import Lumadrop

// The capsule that switches the transfer page between sending and receiving.
Item {
    id: dock
    property int mode: LocalScreenController.SendMode
    property bool animate: true
    signal modeRequested(int newMode)

    width: 154 * 2 + 12
    height: 72

    SignatureShape {
        anchors.fill: parent
        radii: [27, 38, 30, 35]
        color: Qt.rgba(Theme.surface.r, Theme.surface.g, Theme.surface.b, 0.94)
        borderColor: Qt.rgba(1, 1, 1, 0.06)
        borderWidth: 1
    }
    WinLivingOutline {
        anchors.fill: parent
        color: Theme.accent
        // Steps a few times a second on its own timer (WinLivingOutline::kStepMs), not on every frame.
        running: dock.animate && !Theme.reduceMotion
    }
    SignatureShape {
        id: highlight
        x: 6 + (dock.mode === LocalScreenController.ReceiveMode ? 154 : 0)
        y: 6
        width: 154
        height: 60
        radii: [32, 22, 25, 30]
        color: Qt.rgba(Theme.accent.r, Theme.accent.g, Theme.accent.b, 0.2)
        Behavior on x { NumberAnimation { duration: Theme.motion(440); easing.type: Easing.OutCubic } }
    }
    Row {
        x: 6
        y: 6
        ModeButton {
            objectName: "sendMode"
            glyph: "up"
            label: Texts.s.wtSend
            current: dock.mode === LocalScreenController.SendMode
            onActivated: dock.modeRequested(LocalScreenController.SendMode)
        }
        ModeButton {
            objectName: "receiveMode"
            glyph: "down"
            label: Texts.s.wtReceive
            current: dock.mode === LocalScreenController.ReceiveMode
            onActivated: dock.modeRequested(LocalScreenController.ReceiveMode)
        }
    }
}
