import QtQuick
import Lumadrop

// The receive desk's button: primary (accent fill) or secondary (faint white), with an optional icon.
WinPressable {
    id: button
    property bool primary: true
    property string glyph
    implicitWidth: Math.max(132, row.implicitWidth + 40)
    implicitHeight: 46
    radii: Theme.signatureRadius(20, !primary)

    SignatureShape {
        anchors.fill: parent
        radii: button.radii
        scale: button.pressedLook ? 0.985 : 1
        color: button.primary ? (button.hoveredLook ? Theme.accentHover : Theme.accent)
                              : Qt.rgba(1, 1, 1, button.hoveredLook ? 0.075 : 0.045)
        borderWidth: button.focusedLook ? 1.5 : 0
        borderColor: Qt.rgba(Theme.accentLight.r, Theme.accentLight.g, Theme.accentLight.b, 0.7)
    }
    Row {
        id: row
        anchors.centerIn: parent
        spacing: 8
        Icon {
            anchors.verticalCenter: parent.verticalCenter
            visible: button.glyph.length > 0
            kind: button.glyph
            size: 17
            color: caption.color
        }
        Text {
            id: caption
            anchors.verticalCenter: parent.verticalCenter
            text: button.label
            font.family: Theme.textFont
            font.pixelSize: 13
            font.weight: Font.DemiBold
            color: button.primary ? Theme.onAccent : Theme.brightText
        }
    }
}
