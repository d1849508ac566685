import QtQuick
import Lumadrop

// Privacy & Security: the encryption card, this device's certificate fingerprint, and the network help.
Column {
    id: page
    property var screen
    spacing: 26

    Rectangle {
        width: parent.width
        height: statusRow.implicitHeight + 36
        radius: 16
        color: Qt.rgba(Theme.successGreen.r, Theme.successGreen.g, Theme.successGreen.b, 0.08)
        border.width: 1
        border.color: Qt.rgba(Theme.successGreen.r, Theme.successGreen.g, Theme.successGreen.b, 0.22)
        Row {
            id: statusRow
            x: 18
            y: 18
            width: parent.width - 36
            spacing: 14
            Rectangle {
                width: 40
                height: 40
                radius: 13
                color: Qt.rgba(Theme.successGreen.r, Theme.successGreen.g, Theme.successGreen.b, 0.16)
                Icon { anchors.centerIn: parent; kind: "shield"; size: 22; color: Theme.successGreen }
            }
            Column {
                width: parent.width - 54
                spacing: 4
                ReadableText {
                    width: parent.width
                    horizontalAlignment: Text.AlignLeft
                    text: Texts.s.wsEncryptedTitle
                    font.weight: Font.DemiBold
                    color: Theme.brightText
                }
                ReadableText {
                    width: parent.width
                    horizontalAlignment: Text.AlignLeft
                    text: Texts.s.wsEncryptedBody
                    font.pixelSize: 13
                }
            }
        }
    }
    SettingsSection {
        header: Texts.s.localDeviceCertificate
        SettingsRow {
            objectName: "rowCertificate"
            first: true
            glyph: "key"
            title: Texts.s.localDeviceCertificate
            subtitle: Texts.s.wsCertificateHint
            SettingsSmallButton {
                objectName: "copyFingerprint"
                label: Texts.s.wsCopy
                enabled: page.screen.fingerprint.length > 0
                onActivated: page.screen.copyFingerprint()
            }
        }
        Item {
            width: parent.width
            visible: page.screen.fingerprint.length > 0
            height: visible ? fingerprintText.implicitHeight + 22 : 0
            TextEdit {
                id: fingerprintText
                objectName: "fingerprintText"
                x: 64
                width: parent.width - 80
                readOnly: true
                selectByMouse: true
                wrapMode: TextEdit.WrapAnywhere
                text: page.screen.fingerprint
                font.family: Theme.monoFont
                font.pixelSize: 12
                color: Theme.softText
                selectionColor: Theme.accent
                Accessible.role: Accessible.StaticText
                Accessible.name: text
            }
        }
    }
    SettingsSection {
        header: Texts.s.wsNetwork
        SettingsRow {
            objectName: "rowNetwork"
            first: true
            glyph: "wifi"
            title: Texts.s.wsNetworkTitle
            subtitle: Texts.s.wsNetworkBody
            subtitleLines: 4
            SettingsSmallButton {
                objectName: "firewallSettings"
                visible: page.screen.firewallAvailable
                label: Texts.s.wsFirewallSettings
                onActivated: page.screen.openFirewallSettings()
            }
        }
    }
}
