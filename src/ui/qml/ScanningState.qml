import QtQuick
import Lumadrop

// "Looking nearby": a tinted circle with a small spinner, and the hint beside it.
Row {
    spacing: 18
    Item {
        width: 74
        height: 74
        anchors.verticalCenter: parent.verticalCenter
        Rectangle {
            anchors.fill: parent
            radius: width / 2
            color: Qt.rgba(Theme.accent.r, Theme.accent.g, Theme.accent.b, 0.14)
            Icon { anchors.centerIn: parent; kind: "devices"; size: 28; color: Theme.accentLight }
        }
        ProgressRing {
            x: parent.width - 17
            y: parent.height - 17
            width: 17
            height: 17
            lineWidth: 2
            track: "transparent"
            color: Theme.accentLight
            value: 0.3
            spinning: true
        }
    }
    Column {
        anchors.verticalCenter: parent.verticalCenter
        spacing: 4
        ReadableText {
            horizontalAlignment: Text.AlignLeft
            text: Texts.s.wtLookingNearby
            font.pixelSize: 16
            font.weight: Font.DemiBold
            color: Theme.brightText
        }
        ReadableText {
            horizontalAlignment: Text.AlignLeft
            text: Texts.s.wtKeepOpenOtherDevice
            font.pixelSize: 13
            color: Theme.softText
        }
    }
}
