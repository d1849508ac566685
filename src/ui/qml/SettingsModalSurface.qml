import QtQuick
import Lumadrop

// The frame every settings dialog shares: title, subtitle, close button, divider, body and an optional
// footer. Closing (button, Escape, a click outside) gives no result.
ModalDialog {
    id: dialog
    property string title
    property string subtitle
    property string icon
    property real dialogWidth: 360
    default property alias body: bodySlot.data
    property alias footer: footerSlot.data
    property bool hasFooter: false
    width: Math.min(dialogWidth, (parent ? parent.width : dialogWidth) - 32)

    // Its ids are needed by the dialog itself, so the content is built with the dialog, not deferred.
    contentItem: Item { // qmllint disable deferred-property-id
        implicitHeight: frame.implicitHeight
        SignatureShape {
            anchors.fill: parent
            radii: Theme.signatureRadius(22)
            color: Theme.plate
            borderWidth: 1
            borderColor: Qt.rgba(1, 1, 1, 0.08)
        }
        Column {
            id: frame
            width: parent.width
            Item {
                width: parent.width
                height: heading.implicitHeight + 40
                Row {
                    id: heading
                    x: 22
                    y: 20
                    width: parent.width - 44 - closeButton.width
                    spacing: 12
                    Icon {
                        visible: dialog.icon.length > 0
                        kind: dialog.icon
                        size: 20
                        color: Theme.accentLight
                        y: 2
                    }
                    Column {
                        width: parent.width - (dialog.icon.length > 0 ? 32 : 0)
                        spacing: 4
                        ReadableText {
                            width: parent.width
                            horizontalAlignment: Text.AlignLeft
                            text: dialog.title
                            font.family: Theme.displayFont
                            font.pixelSize: 17
                            font.weight: Font.DemiBold
                            color: Theme.brightText
                        }
                        ReadableText {
                            width: parent.width
                            visible: dialog.subtitle.length > 0
                            horizontalAlignment: Text.AlignLeft
                            text: dialog.subtitle
                            font.pixelSize: 13
                            color: Theme.softText
                        }
                    }
                }
                IconButton {
                    id: closeButton
                    objectName: "dialogClose"
                    anchors.right: parent.right
                    anchors.rightMargin: 12
                    y: 12
                    width: 34
                    height: 34
                    glyph: "close"
                    label: Texts.s.wtClose
                    onActivated: dialog.close()
                }
            }
            Rectangle {
                width: parent.width
                height: 1
                color: Qt.rgba(1, 1, 1, 0.07)
            }
            Item {
                width: parent.width
                height: bodySlot.implicitHeight + 24
                Column {
                    id: bodySlot
                    x: 16
                    y: 12
                    width: parent.width - 32
                    spacing: 4
                }
            }
            Item {
                visible: dialog.hasFooter
                width: parent.width
                height: visible ? footerSlot.implicitHeight + 20 : 0
                Row {
                    id: footerSlot
                    anchors.right: parent.right
                    anchors.rightMargin: 18
                    y: 2
                    spacing: 10
                }
            }
        }
    }
}
