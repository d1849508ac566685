import QtQuick
import QtQuick.Controls as C
import Lumadrop

// What is collected, the nearby devices to choose from, and the send button; during a batch each
// device's phase and the batch footer. Everything comes from the page controller.
Item {
    id: deck
    property LocalScreenController page
    property bool animate: true
    signal pickFiles
    signal pickFolder
    signal composeText
    signal showQr

    readonly property bool inBatch: page.footerKind === LocalScreenController.BatchFooterKind
    readonly property real footerGap: column.compact ? 8 : 16

    Flickable {
        id: scroller
        anchors.fill: parent
        clip: true
        boundsBehavior: Flickable.StopAtBounds
        contentWidth: width
        contentHeight: Math.max(scroller.height, column.implicitHeight + deck.footerGap + footerBox.height)
        C.ScrollBar.vertical: C.ScrollBar {}

        Item {
            width: scroller.width
            height: Math.max(scroller.height, column.implicitHeight + deck.footerGap + footerBox.height)

            Column {
                id: column
                readonly property bool compact: scroller.height < 400
                anchors.horizontalCenter: parent.horizontalCenter
                width: Math.min(parent.width, 880)
                spacing: 0

                ItemsToolbar {
                    width: parent.width
                    visible: !deck.inBatch
                    itemsReady: deck.page.itemsReady
                    detail: deck.page.itemsDetail
                    trayOpen: deck.page.addOptions
                    preparing: deck.page.preparing
                    onToggleAdd: deck.page.toggleAddOptions()
                    onClear: deck.page.clearBasket()
                }
                TransferTopline {
                    width: parent.width
                    visible: deck.inBatch
                    batch: deck.page.batchLine
                }
                Item { width: 1; height: tray.open ? 12 : 0 }
                ChoiceTray {
                    id: tray
                    anchors.horizontalCenter: parent.horizontalCenter
                    open: deck.page.addOptions && !deck.inBatch
                    onPickFiles: deck.pickFiles()
                    onPickFolder: deck.pickFolder()
                    onComposeText: deck.composeText()
                }
                Item { width: 1; height: column.compact ? 12 : 24 }
                Item {
                    width: parent.width
                    height: 36
                    Row {
                        anchors.verticalCenter: parent.verticalCenter
                        spacing: 12
                        ReadableText {
                            anchors.verticalCenter: parent.verticalCenter
                            text: Texts.s.wtNearby
                            font.family: Theme.displayFont
                            font.pixelSize: 16
                            font.weight: Font.Medium
                            color: Theme.brightText
                        }
                        CountPill {
                            objectName: "countPill"
                            anchors.verticalCenter: parent.verticalCenter
                            text: deck.page.countPill
                            atLimit: deck.page.atLimit
                        }
                    }
                    RefreshButton {
                        objectName: "refreshButton"
                        anchors.right: parent.right
                        anchors.verticalCenter: parent.verticalCenter
                        refreshing: deck.page.refreshing
                        enabled: !deck.page.refreshing && !deck.inBatch
                        onActivated: deck.page.refresh()
                    }
                }
                ReadableText {
                    objectName: "deckStatus"
                    visible: !column.compact
                    width: parent.width
                    horizontalAlignment: Text.AlignLeft
                    text: deck.page.statusLine
                    font.pixelSize: 13
                    color: Theme.quietGrey
                }
                Item { width: 1; height: column.compact ? 10 : 20 }
                // The devices, or the looking-nearby or no-devices state; cross-fades on a change of the shown set.
                Item {
                    id: deviceArea
                    readonly property string content: deck.page.orbModel.count > 0 ? "row:" + deck.page.orbRowKey
                                                      : deck.page.scanning ? "scanning" : "none"
                    width: parent.width
                    height: column.compact ? 118 : 138
                    opacity: 1
                    onContentChanged: { opacity = 0; fadeIn.restart() }
                    NumberAnimation {
                        id: fadeIn
                        target: deviceArea
                        property: "opacity"
                        from: 0; to: 1
                        duration: Theme.motion(360)
                        easing.type: Easing.OutCubic
                    }
                    ScanningState {
                        anchors.centerIn: parent
                        visible: deviceArea.content === "scanning"
                    }
                    NoDevicesState {
                        anchors.centerIn: parent
                        visible: deviceArea.content === "none"
                        onTryAgain: deck.page.refresh()
                        onShowQr: deck.showQr()
                    }
                    ListView {
                        objectName: "deviceRow"
                        anchors.fill: parent
                        visible: deck.page.orbModel.count > 0
                        orientation: ListView.Horizontal
                        spacing: 8
                        clip: true
                        boundsBehavior: Flickable.StopAtBounds
                        model: deck.page.orbModel
                        delegate: DeviceOrb {
                            required property var record
                            height: ListView.view.height
                            entry: record
                            onActivated: if (record.tappable) deck.page.toggleDevice(record.ip)
                        }
                    }
                }
            }
            Item {
                id: footerBox
                anchors.bottom: parent.bottom
                anchors.horizontalCenter: parent.horizontalCenter
                readonly property string key: deck.page.footerKind === LocalScreenController.BatchFooterKind
                                              ? "batch:" + (deck.page.footer.key || "") : String(deck.page.footerKind)
                width: column.width
                height: Math.max(46, footer.visible ? footer.implicitHeight : 46)
                onKeyChanged: { opacity = 0; footerFade.restart() }
                NumberAnimation {
                    id: footerFade
                    target: footerBox
                    property: "opacity"
                    from: 0; to: 1
                    duration: Theme.motion(260)
                }
                SendButton {
                    objectName: "sendButton"
                    anchors.horizontalCenter: parent.horizontalCenter
                    visible: deck.page.footerKind === LocalScreenController.SendFooterKind
                    label: deck.page.sendLabel
                    preparing: deck.page.preparing
                    onActivated: deck.page.send()
                }
                TransferFooter {
                    id: footer
                    anchors.horizontalCenter: parent.horizontalCenter
                    width: Math.min(parent.width, 440)
                    visible: deck.inBatch
                    footer: deck.page.footer
                    animate: deck.animate
                    onStop: deck.page.stopSending()
                    onRetry: deck.page.retryFailed()
                    onDone: deck.page.finishBatch()
                }
            }
        }
    }
}
