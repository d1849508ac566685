import QtQuick
import Lumadrop

// The receive stage while the transfer server cannot run: why nothing can arrive, and a retry.
Item {
    id: view
    property ShellController controller: Screens.shell

    Column {
        anchors.centerIn: parent
        width: Math.min(parent.width, 520)
        spacing: 12

        ReadableText {
            objectName: "cantReceiveTitle"
            width: parent.width
            text: view.controller.cantReceiveTitle
            font.family: Theme.displayFont
            font.pixelSize: view.width >= 720 ? 36 : 30
            font.weight: Font.Medium
            font.letterSpacing: -0.6
            color: Theme.brightText
        }
        ReadableText {
            objectName: "cantReceiveReason"
            width: parent.width
            text: view.controller.cantReceiveReason
            textFormat: Text.PlainText
            font.pixelSize: 14
            lineHeight: 1.4
            color: Theme.softText
        }
        Item { width: 1; height: 10 }
        ActionButton {
            objectName: "retryReceiving"
            anchors.horizontalCenter: parent.horizontalCenter
            label: view.controller.retryReceivingLabel
            glyph: "refresh"
            onActivated: view.controller.retryReceiving()
        }
    }
}
