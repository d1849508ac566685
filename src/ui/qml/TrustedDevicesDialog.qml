pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls as C
import Lumadrop

// "Trusted Devices": the remembered devices with a remove button each, and "Clear all"; both act at
// once and the list follows.
SettingsModalSurface {
    id: dialog
    property var screen
    readonly property var devices: screen ? screen.trustedDevices : []
    title: Texts.s.trustedDevices
    subtitle: Texts.s.wsTrustedDialogHint
    dialogWidth: 440
    hasFooter: devices.length > 0

    ReadableText {
        objectName: "trustedEmpty"
        width: parent.width
        visible: dialog.devices.length === 0
        topPadding: 22
        bottomPadding: 22
        text: Texts.s.wsTrustedEmpty
        font.pixelSize: 13
        lineHeight: 1.3
    }
    ListView {
        id: list
        width: parent.width
        visible: dialog.devices.length > 0
        height: Math.min(contentHeight, 320)
        clip: true
        model: dialog.devices
        boundsBehavior: Flickable.StopAtBounds
        C.ScrollBar.vertical: C.ScrollBar {}
        delegate: Item {
            id: device
            required property var modelData
            required property int index
            width: list.width
            height: 58
            Rectangle {
                x: 4
                anchors.verticalCenter: parent.verticalCenter
                width: 36
                height: 36
                radius: 12
                color: Qt.rgba(1, 1, 1, 0.05)
                Icon { anchors.centerIn: parent; kind: "device"; size: 18; color: Theme.softText }
            }
            Column {
                x: 52
                width: parent.width - 52 - removeButton.width - 12
                anchors.verticalCenter: parent.verticalCenter
                spacing: 2
                ReadableText {
                    width: parent.width
                    horizontalAlignment: Text.AlignLeft
                    text: device.modelData.name
                    textFormat: Text.PlainText
                    wrapMode: Text.NoWrap
                    elide: Text.ElideRight
                    font.weight: Font.Medium
                    color: Theme.brightText
                }
                ReadableText {
                    horizontalAlignment: Text.AlignLeft
                    text: device.modelData.fingerprint
                    font.family: Theme.monoFont
                    font.pixelSize: 11
                    color: Theme.quietGrey
                }
            }
            IconButton {
                id: removeButton
                anchors.right: parent.right
                anchors.rightMargin: 4
                anchors.verticalCenter: parent.verticalCenter
                width: 34
                height: 34
                glyph: "close"
                label: device.modelData.removeLabel
                onActivated: dialog.screen.removeTrusted(device.index)
            }
        }
    }

    footer: [
        SettingsSmallButton {
            objectName: "clearAllTrusted"
            danger: true
            label: Texts.s.clearAll
            onActivated: dialog.screen.clearTrusted()
        }
    ]
}
