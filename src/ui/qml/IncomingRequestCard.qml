import QtQuick
import QtQuick.Window
import Lumadrop

// The incoming transfer: who sends what, the countdown and the answers; then progress and outcome.
Item {
    id: card
    property TransferPageController controller
    property bool animate: true
    implicitHeight: content.implicitHeight + 40

    SignatureShape {
        anchors.fill: parent
        radii: WinTheme.signatureRadius(22)
        color: Qt.rgba(WinTheme.surface.r, WinTheme.surface.g, WinTheme.surface.b, 0.94)
        borderColor: Qt.rgba(1, 1, 1, 0.06)
        borderWidth: 1
    }
    WinLivingOutline {
        anchors.fill: parent
        color: WinTheme.accent
        NumberAnimation on phase {
            from: 0; to: 1; duration: 9000
            loops: Animation.Infinite
            running: card.visible && card.animate && !WinTheme.reduceMotion
        }
    }

    Column {
        id: content
        anchors.centerIn: parent
        width: parent.width - 40
        spacing: 12

        WinLabel {
            objectName: "requestTitle"
            width: parent.width
            text: card.controller.phase === "pendingRequest"
                  ? Texts.s.wtWantsToSend.replace("{device}", card.controller.senderName)
                  : card.controller.phase === "receiving"
                    ? Texts.s.wtReceivingFrom.replace("{device}", card.controller.senderName)
                    : Texts.s.wtReceivedFrom.replace("{device}", card.controller.senderName)
            font.family: WinTheme.displayFont
            font.pointSize: 15
            font.weight: Font.DemiBold
            color: WinTheme.brightText
        }
        WinLabel {
            width: parent.width
            text: card.controller.fileCount + " \u00b7 " + card.controller.totalSize
                  + (card.controller.phase === "pendingRequest"
                     ? "  \u00b7  " + Texts.s.wtSecondsLeft.replace("{s}", card.controller.secondsLeft) : "")
            font.family: WinTheme.monoFont
        }
        Rectangle {
            visible: card.controller.phase === "receiving"
            width: parent.width
            height: 4
            radius: 2
            color: WinTheme.line
            Rectangle {
                width: parent.width * card.controller.progress
                height: parent.height
                radius: 2
                color: WinTheme.accent
            }
        }
        Row {
            anchors.horizontalCenter: parent.horizontalCenter
            spacing: 12
            visible: card.controller.phase === "pendingRequest" || card.controller.phase === "done"
            WinSignatureButton {
                objectName: "declineButton"
                visible: card.controller.phase === "pendingRequest"
                label: Texts.s.decline
                onActivated: card.controller.decline()
            }
            WinSignatureButton {
                objectName: "acceptButton"
                visible: card.controller.phase === "pendingRequest"
                label: Texts.s.accept
                onActivated: card.controller.accept()
            }
            WinSignatureButton {
                objectName: "doneButton"
                visible: card.controller.phase === "done"
                label: Texts.s.wtReady
                onActivated: card.controller.dismiss()
            }
        }
    }
}
