import QtQuick
import QtQuick.Controls as C
import Lumadrop

// "Large File Warning": which files pass the warning limit; "Send Anyway" or "Cancel". Closing it
// without a choice is no.
ModalDialog {
    id: dialog
    property string body
    property var lines: []
    signal answered(bool sendAnyway)
    property bool answeredYet: false
    enterScale: 0.97
    width: Math.min(420, (parent ? parent.width : 420) - 48)
    onOpened: { answeredYet = false; sendAnyway.forceActiveFocus() }
    onClosed: if (!answeredYet) answered(false)
    function answer(yes) { answeredYet = true; close(); answered(yes) }

    // Its ids are needed by the dialog itself, so the content is built with the dialog, not deferred.
    contentItem: Item { // qmllint disable deferred-property-id
        implicitHeight: content.implicitHeight + 48
        Rectangle {
            anchors.fill: parent
            radius: 22
            color: Theme.plate
            border.width: 1
            border.color: Qt.rgba(1, 1, 1, 0.07)
        }
        Column {
            id: content
            anchors.centerIn: parent
            width: parent.width - 48
            spacing: 14
            ReadableText {
                horizontalAlignment: Text.AlignLeft
                text: Texts.s.largeFileWarning
                font.family: Theme.displayFont
                font.pixelSize: 18
                font.weight: Font.DemiBold
                color: Theme.brightText
            }
            ReadableText {
                width: parent.width
                horizontalAlignment: Text.AlignLeft
                text: dialog.body
                font.pixelSize: 13
                color: Theme.softText
            }
            ListView {
                width: parent.width
                height: Math.min(150, contentHeight)
                clip: true
                model: dialog.lines
                delegate: ReadableText {
                    required property string modelData
                    width: ListView.view.width
                    horizontalAlignment: Text.AlignLeft
                    text: modelData
                    textFormat: Text.PlainText
                    elide: Text.ElideMiddle
                    wrapMode: Text.NoWrap
                    font.family: Theme.monoFont
                    font.pixelSize: 12
                    color: Theme.quietGrey
                }
            }
            Row {
                anchors.right: parent.right
                spacing: 8
                FooterButton {
                    primary: false
                    label: Texts.s.cancel
                    onActivated: dialog.answer(false)
                }
                FooterButton {
                    id: sendAnyway
                    objectName: "sendAnywayButton"
                    label: Texts.s.sendAnyway
                    onActivated: dialog.answer(true)
                }
            }
        }
    }
}
