import QtQuick
import Lumadrop

// This device: a capsule with the accent badge and its letter, and the own name beside it.
Item {
    id: chip
    property string name
    property string letter
    property bool animate: true
    implicitWidth: row.implicitWidth + 22
    implicitHeight: 48
    Accessible.role: Accessible.StaticText
    Accessible.name: name

    SignatureShape {
        anchors.fill: parent
        radii: [24, 24, 24, 24]
        color: Qt.rgba(Theme.surface.r, Theme.surface.g, Theme.surface.b, 0.9)
    }
    WinLivingOutline {
        anchors.fill: parent
        color: Theme.accent
        // Steps a few times a second on its own timer (WinLivingOutline::kStepMs), not on every frame.
        running: chip.animate && !Theme.reduceMotion
    }
    Row {
        id: row
        x: 7
        anchors.verticalCenter: parent.verticalCenter
        spacing: 10
        Rectangle {
            width: 34
            height: 34
            radius: 17
            color: Theme.accent
            Text {
                anchors.centerIn: parent
                text: chip.letter
                textFormat: Text.PlainText
                font.family: Theme.displayFont
                font.pixelSize: 15
                font.weight: Font.DemiBold
                color: Theme.onAccent
            }
        }
        Text {
            anchors.verticalCenter: parent.verticalCenter
            width: Math.min(implicitWidth, 190)
            text: chip.name
            textFormat: Text.PlainText
            elide: Text.ElideRight
            maximumLineCount: 1
            font.family: Theme.textFont
            font.pixelSize: 14
            font.weight: Font.DemiBold
            color: Theme.brightText
        }
    }
}
