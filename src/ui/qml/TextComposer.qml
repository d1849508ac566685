import QtQuick
import QtQuick.Controls as C
import Lumadrop

// "Send Text": a message (up to the text limit) and an optional file name. Each opening starts empty
// with a fresh controller; submitted carries the trimmed name and text.
ModalDialog {
    id: dialog
    signal submitted(string name, string text)
    enterScale: 0.97
    enterMs: 200
    width: Math.min(580, (parent ? parent.width : 580) - 48)
    height: Math.min(loader.item ? (loader.item as Item).implicitHeight : 600, roomHeight)

    // Its ids are needed by the dialog itself, so the content is built with the dialog, not deferred.
    contentItem: Loader { // qmllint disable deferred-property-id
        id: loader
        active: dialog.visible
        sourceComponent: composer
    }

    // Built by the loader in this file's context: the dialog's id resolves inside (the linter's marks below).
    Component {
        id: composer
        Item {
            id: plate
            implicitHeight: body.implicitHeight + 48
            readonly property TextComposerController composerState: Screens.newComposer()
            Connections {
                target: plate.composerState
                function onSubmitted(name, message) { dialog.submitted(name, message); dialog.close() } // qmllint disable unqualified
            }
            Shortcut {
                sequences: ["Ctrl+Return", "Ctrl+Enter"]
                onActivated: plate.composerState.submit()
            }
            Rectangle {
                anchors.fill: parent
                radius: 22
                color: Theme.plate
                border.width: 1
                border.color: Qt.rgba(1, 1, 1, 0.07)
            }
            // Everything but the message keeps its height; the message field takes 8 to 14 lines, fewer when
            // the window is short, and scrolls inside, so the actions stay in sight.
            Column {
                id: body
                x: 24
                y: 24
                width: parent.width - 48
                spacing: 14
                readonly property real fixedHeight: header.height + labelRow.height + fileLabel.implicitHeight
                                                    + fileName.implicitHeight + actions.height + 5 * spacing
                Item {
                    id: header
                    width: parent.width
                    height: 40
                    Rectangle {
                        id: tile
                        width: 40
                        height: 40
                        radius: 12
                        color: Qt.rgba(Theme.accent.r, Theme.accent.g, Theme.accent.b, 0.14)
                        Icon { anchors.centerIn: parent; kind: "notes"; size: 20; color: Theme.accentLight }
                    }
                    Column {
                        anchors.left: tile.right
                        anchors.leftMargin: 12
                        anchors.verticalCenter: parent.verticalCenter
                        ReadableText {
                            horizontalAlignment: Text.AlignLeft
                            text: Texts.s.sendTextTitle
                            font.family: Theme.displayFont
                            font.pixelSize: 18
                            font.weight: Font.DemiBold
                            color: Theme.brightText
                        }
                        ReadableText {
                            objectName: "composerCounter"
                            horizontalAlignment: Text.AlignLeft
                            text: plate.composerState.counterText
                            font.family: Theme.figuresFont
                            font.pixelSize: 12
                            color: plate.composerState.counterColor
                        }
                    }
                    IconButton {
                        anchors.right: parent.right
                        anchors.verticalCenter: parent.verticalCenter
                        glyph: "close"
                        label: Texts.s.wtClose
                        onActivated: dialog.close() // qmllint disable unqualified
                    }
                }
                Item {
                    id: labelRow
                    width: parent.width
                    height: 26
                    DialogLabel {
                        anchors.verticalCenter: parent.verticalCenter
                        text: Texts.s.wxMessage
                    }
                    WinPressable {
                        id: paste
                        objectName: "pasteChip"
                        anchors.right: parent.right
                        anchors.verticalCenter: parent.verticalCenter
                        label: Texts.s.wxPaste
                        implicitWidth: pasteRow.implicitWidth + 20
                        implicitHeight: 26
                        radii: [13, 13, 13, 13]
                        onActivated: {
                            const caret = plate.composerState.pasteClipboard(message.selectionStart, message.selectionEnd)
                            if (caret >= 0) {
                                message.text = plate.composerState.message
                                message.cursorPosition = caret
                                message.forceActiveFocus()
                            }
                        }
                        Rectangle {
                            anchors.fill: parent
                            radius: height / 2
                            color: Qt.rgba(Theme.accent.r, Theme.accent.g, Theme.accent.b, paste.hoveredLook ? 0.2 : 0.1)
                        }
                        Row {
                            id: pasteRow
                            anchors.centerIn: parent
                            spacing: 5
                            Icon { anchors.verticalCenter: parent.verticalCenter; kind: "paste"; size: 13; color: Theme.accentLight }
                            Text {
                                anchors.verticalCenter: parent.verticalCenter
                                text: paste.label
                                font.family: Theme.textFont
                                font.pixelSize: 12
                                font.weight: Font.DemiBold
                                color: Theme.accentLight
                            }
                        }
                    }
                }
                C.ScrollView {
                    id: messageBox
                    width: parent.width
                    readonly property real line: 13 * 1.55
                    readonly property real room: dialog.roomHeight - 48 - body.fixedHeight // qmllint disable unqualified
                    height: Math.min(room, Math.max(8 * line, Math.min(14 * line, message.contentHeight)) + 30)
                    C.ScrollBar.horizontal.policy: C.ScrollBar.AlwaysOff
                    background: Rectangle {
                        radius: 14
                        color: Theme.field
                        border.width: message.activeFocus ? 1.4 : 1
                        border.color: message.activeFocus ? Qt.rgba(Theme.accent.r, Theme.accent.g, Theme.accent.b, 0.75)
                                                          : Qt.rgba(1, 1, 1, 0.07)
                    }
                    C.TextArea {
                        id: message
                        objectName: "composerMessage"
                        focus: true
                        wrapMode: TextEdit.Wrap
                        textFormat: TextEdit.PlainText
                        placeholderText: Texts.s.typeOrPasteHere
                        placeholderTextColor: Theme.quietGrey
                        font.family: Theme.monoFont
                        font.pixelSize: 13
                        color: Theme.brightText
                        padding: 15
                        background: null
                        Accessible.name: Texts.s.wxMessage
                        Accessible.description: placeholderText
                        TextLineHeight {
                            document: message.textDocument
                            pixels: messageBox.line
                        }
                        // The controller refuses input past the limit: the field then takes its text back.
                        onTextChanged: {
                            plate.composerState.message = message.text
                            if (plate.composerState.message !== message.text) {
                                const at = Math.min(cursorPosition, plate.composerState.message.length)
                                message.text = plate.composerState.message
                                message.cursorPosition = at
                            }
                        }
                        Component.onCompleted: forceActiveFocus()
                    }
                }
                DialogLabel { id: fileLabel; text: Texts.s.filenameOptional }
                C.TextField {
                    id: fileName
                    objectName: "composerFileName"
                    width: parent.width
                    maximumLength: 80
                    placeholderText: plate.composerState.fileNameHint
                    placeholderTextColor: Theme.quietGrey
                    font.family: Theme.textFont
                    font.pixelSize: 13
                    color: Theme.brightText
                    padding: 15
                    rightPadding: 15 + suffix.implicitWidth + 8
                    Accessible.name: Texts.s.filenameOptional
                    // What an empty field gives, and the ending the name always gets.
                    Accessible.description: placeholderText + suffix.text
                    onTextChanged: plate.composerState.fileName = fileName.text
                    onAccepted: plate.composerState.submit()
                    background: Rectangle {
                        radius: 14
                        color: Theme.field
                        border.width: fileName.activeFocus ? 1.4 : 1
                        border.color: fileName.activeFocus ? Qt.rgba(Theme.accent.r, Theme.accent.g, Theme.accent.b, 0.75)
                                                           : Qt.rgba(1, 1, 1, 0.07)
                    }
                    Text {
                        id: suffix
                        anchors.right: parent.right
                        anchors.rightMargin: 15
                        anchors.verticalCenter: parent.verticalCenter
                        text: ".txt"
                        font.family: Theme.monoFont
                        font.pixelSize: 12
                        color: Theme.quietGrey
                    }
                }
                Item {
                    id: actions
                    width: parent.width
                    height: 40
                    ReadableText {
                        anchors.left: parent.left
                        anchors.right: buttons.left
                        anchors.rightMargin: 12
                        anchors.verticalCenter: parent.verticalCenter
                        horizontalAlignment: Text.AlignLeft
                        maximumLineCount: 2
                        text: Texts.s.wxAddShortcut
                        elide: Text.ElideRight
                        font.pixelSize: 12
                        color: Theme.quietGrey
                    }
                    Row {
                        id: buttons
                        anchors.right: parent.right
                        spacing: 8
                        FooterButton {
                            primary: false
                            label: Texts.s.cancel
                            onActivated: dialog.close() // qmllint disable unqualified
                        }
                        FooterButton {
                            objectName: "addTextButton"
                            label: Texts.s.addText
                            enabled: plate.composerState.canSubmit
                            onActivated: plate.composerState.submit()
                        }
                    }
                }
            }
        }
    }
}
