import QtQuick
import Lumadrop

// Any location the router does not know. These texts are not localised.
Item {
    id: page
    property string location
    signal goHome

    IconButton {
        x: 12
        y: 8
        label: "Back"
        glyph: "back"
        glyphColor: Theme.dark ? Theme.softText : "#475569"
        onActivated: page.goHome()
    }

    Column {
        anchors.centerIn: parent
        width: Math.min(parent.width - 48, 700)
        spacing: 14

        BrokenLinkGlyph {
            anchors.horizontalCenter: parent.horizontalCenter
            color: Theme.accentLight
        }
        ReadableLabel {
            width: parent.width
            text: "Page not found"
            font.family: Theme.displayFont
            font.pointSize: 20
            font.weight: Font.DemiBold
            color: Theme.displayText
        }
        ReadableLabel {
            width: parent.width
            text: page.location
            font.family: Theme.monoFont
            color: Theme.bodyText
        }
        WinSignatureButton {
            anchors.horizontalCenter: parent.horizontalCenter
            label: "Go Home"
            onActivated: page.goHome()
        }
    }
}
