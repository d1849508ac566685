import QtQuick
import Lumadrop

// "Search again for nearby devices": a round icon button whose icon stands half-turned while refreshing.
WinPressable {
    id: button
    property bool refreshing: false
    label: Texts.s.wtSearchAgain
    tip: label
    width: 36
    height: 36
    radii: [18, 18, 18, 18]

    Rectangle {
        anchors.fill: parent
        radius: width / 2
        color: button.hoveredLook || button.focusedLook ? Qt.rgba(1, 1, 1, 0.07) : Qt.rgba(1, 1, 1, 0.035)
    }
    Icon {
        anchors.centerIn: parent
        kind: "refresh"
        size: 17
        color: button.enabled ? Theme.softText : Theme.quietGrey
        rotation: button.refreshing ? 180 : 0
        Behavior on rotation { NumberAnimation { duration: Theme.motion(520); easing.type: Easing.InOutCubic } }
    }
}
