import QtQuick
import Lumadrop

// The settings page as far as it exists; its screen comes later. The mouse's back button returns.
FocusScope {
    id: page
    signal back

    MouseArea {
        anchors.fill: parent
        acceptedButtons: Qt.BackButton
        onClicked: page.back()
    }

    Column {
        x: 40
        y: 32
        width: Math.min(parent.width - 80, 700)
        spacing: 12
        WinLabel {
            width: parent.width
            horizontalAlignment: Text.AlignLeft
            text: Texts.s.settings
            font.family: WinTheme.displayFont
            font.pointSize: 22
            font.weight: Font.DemiBold
            color: WinTheme.brightText
        }
        WinSignatureButton {
            objectName: "settingsBack"
            label: Texts.s.wtBackToTransfer
            onActivated: page.back()
        }
    }
}
