import QtQuick
import Lumadrop

// One choice of the tray: an icon beside a word.
WinPressable {
    id: button
    property string glyph
    implicitWidth: row.implicitWidth + 36
    implicitHeight: 48
    radii: Theme.signatureRadius(18)

    SignatureShape {
        anchors.fill: parent
        radii: button.radii
        scale: button.pressedLook ? 0.985 : 1
        color: Qt.rgba(1, 1, 1, button.hoveredLook ? 0.085 : 0.05)
        borderColor: Qt.rgba(1, 1, 1, 0.08)
        borderWidth: 1
    }
    Row {
        id: row
        anchors.centerIn: parent
        spacing: 10
        Icon {
            anchors.verticalCenter: parent.verticalCenter
            kind: button.glyph
            size: 18
            color: Theme.accentLight
        }
        Text {
            anchors.verticalCenter: parent.verticalCenter
            text: button.label
            font.family: Theme.textFont
            font.pixelSize: 14
            font.weight: Font.DemiBold
            color: Theme.brightText
        }
    }
}
