import QtQuick
import Lumadrop

// A header in capitals over a card of setting rows.
Column {
    id: section
    property string header
    default property alias rows: card.data
    width: parent ? parent.width : 600
    spacing: 10

    Text {
        x: 4
        visible: section.header.length > 0
        text: section.header.toUpperCase()
        font.family: Theme.textFont
        font.pixelSize: 11
        font.weight: Font.DemiBold
        font.letterSpacing: 1.1
        color: Theme.quietGrey
        Accessible.role: Accessible.Heading
        Accessible.name: section.header
    }
    Rectangle {
        width: parent.width
        height: card.implicitHeight
        radius: 16
        color: Qt.rgba(0x14 / 255, 0x1D / 255, 0x2E / 255, 0.86)
        border.width: 1
        border.color: Qt.rgba(1, 1, 1, 0.06)
        clip: true
        Column {
            id: card
            width: parent.width
        }
    }
}
