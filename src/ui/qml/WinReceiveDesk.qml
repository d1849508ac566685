import QtQuick
import QtQuick.Controls as C
import Lumadrop

// The incoming transfer: the request waiting for an answer, its progress, and its outcome. A pure view
// of the receive desk controller; the page hands in what show in folder and copy text do.
Item {
    id: desk
    property ReceiveDeskController controller: Screens.receiveDesk
    signal showInFolder
    signal copyText

    readonly property color senderColor: Theme.deviceColor(desk.controller.senderColor)

    Flickable {
        id: scroller
        anchors.fill: parent
        clip: true
        boundsBehavior: Flickable.StopAtBounds
        contentWidth: width
        contentHeight: Math.max(scroller.height, view.implicitHeight + 16)
        C.ScrollBar.vertical: C.ScrollBar {}

        Item {
            width: scroller.width
            height: Math.max(scroller.height, view.implicitHeight + 16)

            Column {
                id: view
                // The view on screen trails the controller's: a change of view fades the old one out
                // and the new one in (360 ms in all), so the column never shows a mix of both.
                property int shown: ReceiveDeskController.NoView
                readonly property bool compact: scroller.height < 420 && shown === ReceiveDeskController.PendingView
                readonly property bool pending: shown === ReceiveDeskController.PendingView
                readonly property bool progress: shown === ReceiveDeskController.ProgressView
                readonly property bool done: shown === ReceiveDeskController.DoneView
                anchors.centerIn: parent
                width: Math.min(parent.width, 420)
                spacing: 0
                opacity: 0

                function follow() {
                    const next = desk.controller.view
                    if (next === swap.target)
                        return
                    swap.target = next
                    // From nothing the new view only fades in, over the whole time.
                    swap.outMs = view.shown === ReceiveDeskController.NoView ? 0 : Theme.motion(180)
                    swap.inMs = Theme.motion(view.shown === ReceiveDeskController.NoView ? 360 : 180)
                    swap.restart()
                }
                Connections {
                    target: desk.controller
                    function onViewChanged() { view.follow() }
                }
                Component.onCompleted: follow()
                SequentialAnimation {
                    id: swap
                    property int target: -1
                    property int outMs: 0
                    property int inMs: 0
                    NumberAnimation {
                        target: view
                        property: "opacity"
                        to: 0
                        duration: swap.outMs
                        easing.type: Easing.InCubic
                    }
                    PropertyAction { target: view; property: "shown"; value: swap.target }
                    NumberAnimation {
                        target: view
                        property: "opacity"
                        to: swap.target === ReceiveDeskController.NoView ? 0 : 1
                        duration: swap.inMs
                        easing.type: Easing.OutCubic
                    }
                }

                SenderOrb {
                    objectName: "senderOrb"
                    anchors.horizontalCenter: parent.horizontalCenter
                    size: view.pending ? (view.compact ? 84 : 104) : 116
                    initials: desk.controller.initials
                    discColor: desk.senderColor
                    ringColor: view.done ? (desk.controller.succeeded ? Theme.successGreen : Theme.failureRed)
                                         : Theme.accent
                    ringValue: view.done ? 1 : desk.controller.ringValue
                    icon: view.done ? (desk.controller.succeeded ? "check" : "cross") : ""
                }
                Item { width: 1; height: view.compact ? 14 : 20 }
                ReadableText {
                    objectName: "deskTitle"
                    width: parent.width
                    text: desk.controller.title
                    textFormat: Text.PlainText
                    maximumLineCount: 2
                    elide: Text.ElideRight
                    font.family: Theme.displayFont
                    font.pixelSize: 20
                    font.weight: Font.Medium
                    font.letterSpacing: -0.4
                    lineHeight: 1.2
                    color: Theme.brightText
                }
                Item { width: 1; height: 8 }
                // The request's contents, the file being received, or the outcome.
                ReadableText {
                    width: parent.width
                    visible: text.length > 0
                    text: view.pending ? desk.controller.summary : view.progress ? desk.controller.currentFile : desk.controller.detail
                    textFormat: Text.PlainText
                    maximumLineCount: 2
                    elide: Text.ElideMiddle
                    font.pixelSize: 13
                    font.weight: view.pending ? Font.DemiBold : Font.Normal
                    lineHeight: 1.4
                    color: Theme.softText
                }
                ReadableText {
                    width: parent.width
                    visible: view.pending && text.length > 0
                    text: desk.controller.totalSize
                    font.pixelSize: 13
                    lineHeight: 1.4
                    color: Theme.softText
                }
                ReadableText {
                    objectName: "figures"
                    width: parent.width
                    visible: view.progress
                    text: desk.controller.figures
                    font.family: Theme.figuresFont
                    font.pixelSize: 13
                    color: Theme.accentLight
                }
                ReadableText {
                    width: parent.width
                    visible: view.done && text.length > 0
                    text: desk.controller.savedPath
                    textFormat: Text.PlainText
                    elide: Text.ElideMiddle
                    maximumLineCount: 1
                    wrapMode: Text.NoWrap
                    font.family: Theme.monoFont
                    font.pixelSize: 12
                    color: Theme.quietGrey
                }
                Item { width: 1; height: view.pending && desk.controller.showRemember ? 14 : 0 }
                RememberToggle {
                    objectName: "rememberToggle"
                    anchors.horizontalCenter: parent.horizontalCenter
                    visible: view.pending && desk.controller.showRemember
                    on: desk.controller.remember
                    onActivated: desk.controller.toggleRemember()
                }
                Item { width: 1; height: view.pending && desk.controller.showIntoExisting ? 8 : 0 }
                RememberToggle {
                    objectName: "intoExistingToggle"
                    anchors.horizontalCenter: parent.horizontalCenter
                    width: Math.min(implicitWidth, parent.width)
                    visible: view.pending && desk.controller.showIntoExisting
                    label: desk.controller.intoExistingLabel
                    on: desk.controller.intoExisting
                    onActivated: desk.controller.toggleIntoExisting()
                }
                Item { width: 1; height: 22 }
                Row {
                    anchors.horizontalCenter: parent.horizontalCenter
                    spacing: 12
                    ActionButton {
                        objectName: "declineButton"
                        visible: view.pending
                        primary: false
                        glyph: "cross"
                        label: Texts.s.decline
                        onActivated: desk.controller.decline()
                    }
                    ActionButton {
                        objectName: "acceptButton"
                        visible: view.pending
                        glyph: "check"
                        label: Texts.s.accept
                        onActivated: desk.controller.accept()
                    }
                    ActionButton {
                        objectName: "cancelReceiveButton"
                        visible: view.progress
                        width: 280
                        primary: false
                        label: Texts.s.cancel
                        onActivated: desk.controller.cancel()
                    }
                    ActionButton {
                        objectName: "openReceivedButton"
                        visible: view.done && desk.controller.succeeded
                        glyph: desk.controller.textTransfer ? "copy" : "openFolder"
                        label: desk.controller.textTransfer ? Texts.s.wtCopyText : Texts.s.wtShowInFolder
                        onActivated: desk.controller.textTransfer ? desk.copyText() : desk.showInFolder()
                    }
                    ActionButton {
                        objectName: "doneButton"
                        visible: view.done
                        primary: false
                        label: desk.controller.succeeded ? Texts.s.done : Texts.s.wtBackToReceive
                        onActivated: desk.controller.done()
                    }
                }
            }
        }
    }
}
