import QtQuick
import Lumadrop

// "Selected n/20", tinted with the accent at the limit.
Rectangle {
    id: pill
    property string text
    property bool atLimit: false
    implicitWidth: caption.implicitWidth + 20
    implicitHeight: 24
    radius: height / 2
    color: atLimit ? Qt.rgba(WinTheme.accent.r, WinTheme.accent.g, WinTheme.accent.b, 0.18) : Qt.rgba(1, 1, 1, 0.05)
    Accessible.role: Accessible.StaticText
    Accessible.name: text
    Text {
        id: caption
        anchors.centerIn: parent
        text: pill.text
        font.family: WinTheme.textFont
        font.pixelSize: 12
        font.weight: Font.DemiBold
        color: pill.atLimit ? WinTheme.accentLight : WinTheme.softText
    }
}
