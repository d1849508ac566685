import QtQuick
import Lumadrop

// The sender's disc with its initials (or an icon) inside a ring that shows ringValue.
Item {
    id: orb
    property string initials
    property color discColor
    property color ringColor: Theme.accent
    property real ringValue: 0
    property string icon
    property real size: 116
    width: size + 6
    height: size + 6

    ProgressRing {
        anchors.centerIn: parent
        width: orb.size
        height: orb.size
        lineWidth: 4
        color: orb.ringColor
        value: orb.ringValue
        Behavior on value { NumberAnimation { duration: Theme.motion(500); easing.type: Easing.OutCubic } }
    }
    Rectangle {
        anchors.centerIn: parent
        width: orb.size * 0.8
        height: width
        radius: width / 2
        color: Qt.rgba(orb.discColor.r, orb.discColor.g, orb.discColor.b, 0.18)
        border.width: 1
        border.color: Qt.rgba(orb.ringColor.r, orb.ringColor.g, orb.ringColor.b, 0.25)
        Behavior on width { NumberAnimation { duration: Theme.motion(360) } }
        Behavior on color { ColorAnimation { duration: Theme.motion(360) } }

        Text {
            anchors.centerIn: parent
            opacity: orb.icon.length === 0 ? 1 : 0
            Behavior on opacity { NumberAnimation { duration: Theme.motion(280) } }
            text: orb.initials
            textFormat: Text.PlainText
            font.family: Theme.displayFont
            font.pixelSize: Math.max(1, Math.round(0.24 * parent.width))
            font.weight: Font.DemiBold
            color: Theme.brightText
        }
        Icon {
            anchors.centerIn: parent
            opacity: orb.icon.length > 0 ? 1 : 0
            Behavior on opacity { NumberAnimation { duration: Theme.motion(280) } }
            kind: orb.icon
            size: 0.38 * parent.width
            stroke: 2.4
            color: orb.ringColor
        }
    }
}
