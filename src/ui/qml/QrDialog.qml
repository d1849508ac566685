import QtQuick
import Lumadrop

// "Connect with a QR code": this device's peer link as a QR code (or why there is none), its name and
// colour, taken when the dialog opens.
ModalDialog {
    id: dialog
    enterScale: 0.96
    enterMs: 220
    width: Math.min(380, (parent ? parent.width : 380) - 48)

    // Its ids are needed by the dialog itself, so the content is built with the dialog, not deferred.
    contentItem: Loader { // qmllint disable deferred-property-id
        active: dialog.visible
        sourceComponent: Item {
            id: content
            implicitHeight: body.implicitHeight + 56
            readonly property QrDialogController qr: Screens.newQrContent()
            SignatureShape {
                anchors.fill: parent
                radii: Theme.signatureRadius(28)
                color: Theme.plate
                borderWidth: 1
                borderColor: Qt.rgba(Theme.accent.r, Theme.accent.g, Theme.accent.b, 0.28)
            }
            Column {
                id: body
                anchors.centerIn: parent
                width: parent.width - 56
                spacing: 16
                ReadableText {
                    width: parent.width
                    text: Texts.s.qrTitle
                    font.family: Theme.displayFont
                    font.pixelSize: 18
                    font.weight: Font.DemiBold
                    color: Theme.brightText
                }
                // While this device cannot receive, a scanned link would lead nowhere: the reason stands in
                // for the code.
                readonly property bool shown: content.qr.ready && !Screens.shell.cantReceive
                Item {
                    width: parent.width
                    height: 170
                    visible: !body.shown
                    ReadableText {
                        objectName: "qrNotReady"
                        anchors.centerIn: parent
                        width: parent.width
                        text: Screens.shell.cantReceive ? Screens.shell.cantReceiveReason : Texts.s.qrNotReady
                        font.pixelSize: 13
                        color: Theme.softText
                    }
                }
                TsQrCard {
                    anchors.horizontalCenter: parent.horizontalCenter
                    visible: body.shown
                    source: content.qr.imageSource
                    size: Math.min(230, parent.width - 40)
                }
                Row {
                    anchors.horizontalCenter: parent.horizontalCenter
                    spacing: 8
                    Rectangle {
                        anchors.verticalCenter: parent.verticalCenter
                        width: 9
                        height: 9
                        radius: 4.5
                        color: Theme.deviceColor(content.qr.deviceColor)
                    }
                    ReadableText {
                        anchors.verticalCenter: parent.verticalCenter
                        text: content.qr.deviceName
                        textFormat: Text.PlainText
                        font.pixelSize: 13
                        font.weight: Font.DemiBold
                        font.letterSpacing: 0.4
                        color: Theme.brightText
                    }
                }
                ReadableText {
                    width: parent.width
                    text: Texts.s.qrShowHint
                    font.pixelSize: 13
                    lineHeight: 1.5
                    color: Theme.softText
                }
                WinSignatureButton {
                    anchors.horizontalCenter: parent.horizontalCenter
                    label: Texts.s.wtClose
                    onActivated: dialog.close() // qmllint disable unqualified
                }
            }
        }
    }
}
