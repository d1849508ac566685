import QtQuick
import Lumadrop

// The transfer page as far as it exists: the living background, this device's name, the incoming
// request with its answers, and the mode dock.
FocusScope {
    id: page
    property bool animate: true
    property bool serverRunning: false
    property string mode: "receive"
    signal openSettings

    TransferPageController {
        id: transfer
    }
    AtmosphereClock {
        id: atmosphere
        active: page.animate && WinTheme.liveBackground
        reduced: WinTheme.reduceMotion
    }

    WinTransferBackground {
        anchors.fill: parent
        live: WinTheme.liveBackground
        phaseA: atmosphere.phaseA
        phaseB: atmosphere.phaseB
        pointerX: atmosphere.pointerX
        pointerY: atmosphere.pointerY
        strength: WinTheme.motionStrength
        intensity: transfer.phase === "idle" ? 0 : 1
        accent: WinTheme.accent
        accentSoft: WinTheme.accentSoft
        accentMid: WinTheme.accentMid
        accentDeep: WinTheme.accentDeep
        Behavior on intensity { NumberAnimation { duration: WinTheme.reduceMotion ? 1 : 700; easing.type: Easing.OutCubic } }
    }
    WinGrainLayer {
        anchors.fill: parent
    }
    HoverHandler {
        onPointChanged: if (hovered) atmosphere.pointerMoved(point.position.x, point.position.y, page.width, page.height)
        onHoveredChanged: if (!hovered) atmosphere.pointerLeft()
    }

    WinIconButton {
        objectName: "openSettings"
        anchors.right: parent.right
        anchors.top: parent.top
        anchors.margins: 16
        glyph: "settings"
        label: Texts.s.wtOpenSettings
        onActivated: page.openSettings()
    }

    Column {
        anchors.centerIn: parent
        anchors.verticalCenterOffset: -40
        width: Math.min(parent.width - 48, 520)
        spacing: 18

        WinLabel {
            width: parent.width
            text: page.serverRunning ? Texts.s.wtReadyToReceive : ""
            font.family: WinTheme.displayFont
            font.pointSize: 22
            font.weight: Font.DemiBold
            color: WinTheme.brightText
        }
        WinLabel {
            width: parent.width
            text: Texts.s.wtReadyToReceiveHint.replace("{name}", transfer.deviceName)
            color: WinTheme.softText
        }
        IncomingRequestCard {
            width: parent.width
            controller: transfer
            animate: page.animate
            visible: transfer.phase !== "idle"
        }
    }

    WinTransferModeDock {
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.bottom: parent.bottom
        anchors.bottomMargin: 24
        mode: page.mode
        animate: page.animate
        onModeRequested: newMode => page.mode = newMode
    }
}
