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
    color: atLimit ? Qt.rgba(Theme.accent.r, Theme.accent.g, Theme.accent.b, 0.18) : Qt.rgba(1, 1, 1, 0.05)
    Accessible.role: Accessible.StaticText
    Accessible.name: text
    Text {
        id: caption
        anchors.centerIn: parent
        text: pill.text
        font.family: Theme.textFont
        font.pixelSize: 12
        font.weight: Font.DemiBold
        color: pill.atLimit ? Theme.accentLight : Theme.softText
    }
}
