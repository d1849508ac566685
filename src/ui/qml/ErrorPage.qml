import QtQuick
import QtQuick.Window
import Lumadrop

// Any location the router does not know. These texts are not localised. The window has no frame of the
// system's, so the page draws the title bar too: it moves, maximises and closes the window as on any page.
Item {
    id: page
    property string location
    signal goHome

    WindowControls {
        id: windowControls
        window: page.Window.window
    }
    WinWindowTitleBar {
        id: titleBar
        width: parent.width
        pageIndex: 0
        controls: windowControls
        onBack: page.goHome()
    }

    IconButton {
        x: 12
        y: titleBar.height + 8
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
        ReadableText {
            width: parent.width
            text: "Page not found"
            font.family: Theme.displayFont
            font.pixelSize: 20
            font.weight: Font.DemiBold
            color: Theme.displayText
        }
        ReadableText {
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

    WindowResizeFrame {
        anchors.fill: parent
        controls: windowControls
        visible: !windowControls.maximized
    }
}
