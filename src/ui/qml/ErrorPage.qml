import QtQuick
import Lumadrop

// Any location the router does not know. These texts are not localised.
Item {
    id: page
    property string location
    signal goHome

    WinIconButton {
        x: 12
        y: 8
        label: "Back"
        glyph: "back"
        glyphColor: WinTheme.dark ? WinTheme.softText : "#475569"
        onActivated: page.goHome()
    }

    Column {
        anchors.centerIn: parent
        width: Math.min(parent.width - 48, 700)
        spacing: 14

        BrokenLinkGlyph {
            anchors.horizontalCenter: parent.horizontalCenter
            color: WinTheme.accentLight
        }
        WinLabel {
            width: parent.width
            text: "Page not found"
            font.family: WinTheme.displayFont
            font.pointSize: 20
            font.weight: Font.DemiBold
            color: WinTheme.displayText
        }
        WinLabel {
            width: parent.width
            text: page.location
            font.family: WinTheme.monoFont
            color: WinTheme.bodyText
        }
        WinSignatureButton {
            anchors.horizontalCenter: parent.horizontalCenter
            label: "Go Home"
            onActivated: page.goHome()
        }
    }
}
