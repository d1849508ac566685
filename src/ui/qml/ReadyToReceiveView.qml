import QtQuick
import Lumadrop

// The receive stage while nothing arrives: the invitation and the QR button.
Item {
    id: view
    property string ownName
    signal showQr

    Column {
        anchors.centerIn: parent
        width: Math.min(parent.width, 520)
        spacing: 12

        ReadableText {
            objectName: "readyTitle"
            width: parent.width
            text: Texts.s.wtReadyToReceive
            font.family: Theme.displayFont
            font.pixelSize: view.width >= 720 ? 36 : 30
            font.weight: Font.Medium
            font.letterSpacing: -0.6
            color: Theme.brightText
        }
        ReadableText {
            width: parent.width
            text: Texts.s.wtReadyToReceiveHint.replace("{name}", view.ownName)
            textFormat: Text.PlainText
            font.pixelSize: 14
            lineHeight: 1.4
            color: Theme.softText
        }
        Item { width: 1; height: 10 }
        ShowQrButton {
            objectName: "showQrButton"
            anchors.horizontalCenter: parent.horizontalCenter
            onActivated: view.showQr()
        }
    }
}
