import QtQuick
import Lumadrop

// "Show QR code": a capsule with a QR icon, regular (40 high) or compact (32 high).
WinPressable {
    id: button
    property bool compact: false
    label: Texts.s.qrShow
    implicitWidth: row.implicitWidth + (compact ? 26 : 34)
    implicitHeight: compact ? 32 : 40
    radii: [height / 2, height / 2, height / 2, height / 2]

    Rectangle {
        anchors.fill: parent
        radius: height / 2
        scale: button.pressedLook ? 0.985 : 1
        color: Qt.rgba(Theme.accent.r, Theme.accent.g, Theme.accent.b, button.hoveredLook ? 0.22 : 0.14)
        border.width: 1
        border.color: Qt.rgba(Theme.accent.r, Theme.accent.g, Theme.accent.b, 0.35)
    }
    Row {
        id: row
        anchors.centerIn: parent
        spacing: 8
        Icon {
            anchors.verticalCenter: parent.verticalCenter
            kind: "qr"
            size: button.compact ? 15 : 17
            color: Theme.accentLight
        }
        Text {
            anchors.verticalCenter: parent.verticalCenter
            text: button.label
            font.family: Theme.textFont
            font.pixelSize: button.compact ? 12 : 13
            font.weight: Font.DemiBold
            color: Theme.accentLight
        }
    }
}
