import QtQuick
import Lumadrop

// The accent capsule that starts the send; faded while the payload is prepared.
WinPressable {
    id: button
    property bool preparing: false
    enabled: !preparing
    implicitWidth: Math.max(220, Math.min(320, row.implicitWidth + 48))
    implicitHeight: 46
    radii: [23, 23, 23, 23]

    Rectangle {
        anchors.fill: parent
        radius: height / 2
        scale: button.pressedLook ? 0.985 : 1
        color: button.preparing ? Qt.rgba(Theme.accent.r, Theme.accent.g, Theme.accent.b, 0.55)
                                : button.hoveredLook ? Theme.accentHover : Theme.accent
    }
    Row {
        id: row
        anchors.centerIn: parent
        spacing: 9
        width: Math.min(implicitWidth, button.width - 40)
        Icon {
            anchors.verticalCenter: parent.verticalCenter
            kind: "up"
            size: 17
            stroke: 2
            color: Theme.onAccent
        }
        Text {
            anchors.verticalCenter: parent.verticalCenter
            width: Math.min(implicitWidth, 320 - 40 - 26)
            text: button.label
            textFormat: Text.PlainText
            elide: Text.ElideRight
            font.family: Theme.textFont
            font.pixelSize: 14
            font.weight: Font.DemiBold
            color: Theme.onAccent
        }
    }
}
