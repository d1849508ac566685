import QtQuick
import Lumadrop

// The switch drawn at the end of a setting row; the row itself takes the clicks.
Item {
    id: track
    property bool checked: false
    property bool hovered: false
    implicitWidth: 40
    implicitHeight: 22

    Rectangle {
        anchors.fill: parent
        radius: height / 2
        color: track.checked ? Theme.accent : Qt.rgba(1, 1, 1, track.hovered ? 0.16 : 0.11)
        border.width: track.checked ? 0 : 1
        border.color: Qt.rgba(1, 1, 1, 0.12)
        Behavior on color { ColorAnimation { duration: Theme.motion(180) } }
    }
    Rectangle {
        width: 16
        height: 16
        radius: 8
        y: 3
        x: track.checked ? track.width - width - 3 : 3
        color: track.checked ? Theme.onAccent : Theme.softText
        Behavior on x { NumberAnimation { duration: Theme.motion(180); easing.type: Easing.OutCubic } }
    }
}
