import QtQuick
import Lumadrop

// "No devices found yet", with "Try again" and the compact QR button.
Row {
    id: state
    signal tryAgain
    signal showQr
    spacing: 18
    Rectangle {
        anchors.verticalCenter: parent.verticalCenter
        width: 62
        height: 62
        radius: width / 2
        color: Qt.rgba(1, 1, 1, 0.04)
        Icon { anchors.centerIn: parent; kind: "devices"; size: 24; color: Theme.quietGrey }
    }
    Column {
        anchors.verticalCenter: parent.verticalCenter
        spacing: 4
        ReadableText {
            horizontalAlignment: Text.AlignLeft
            text: Texts.s.wtNoDevices
            font.pixelSize: 16
            font.weight: Font.DemiBold
            color: Theme.brightText
        }
        ReadableText {
            horizontalAlignment: Text.AlignLeft
            text: Texts.s.wtNoDevicesHint
            font.pixelSize: 13
            color: Theme.softText
        }
        Item { width: 1; height: 6 }
        Row {
            spacing: 10
            WinPressable {
                id: tryAgain
                objectName: "tryAgainButton"
                label: Texts.s.wtTryAgain
                implicitWidth: tryCaption.implicitWidth + 26
                implicitHeight: 32
                radii: [16, 16, 16, 16]
                onActivated: state.tryAgain()
                Rectangle {
                    anchors.fill: parent
                    radius: height / 2
                    color: Qt.rgba(1, 1, 1, tryAgain.hoveredLook ? 0.09 : 0.05)
                }
                Text {
                    id: tryCaption
                    anchors.centerIn: parent
                    text: tryAgain.label
                    font.family: Theme.textFont
                    font.pixelSize: 12
                    font.weight: Font.DemiBold
                    color: Theme.brightText
                }
            }
            ShowQrButton {
                compact: true
                onActivated: state.showQr()
            }
        }
    }
}
