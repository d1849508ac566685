import QtQuick
import Lumadrop

// Transfers: the save folder, opening it after a receive, the large-file warning, auto-accept and the
// trusted devices.
Column {
    id: page
    property var screen
    signal changeFolderRequested
    signal fileSizeRequested
    signal trustedRequested
    spacing: 26

    SettingsSection {
        header: Texts.s.wsReceiving
        SettingsRow {
            objectName: "rowSaveLocation"
            first: true
            glyph: "download"
            title: Texts.s.defaultSaveLocation
            subtitle: page.screen.saveFolderShown
            monoSubtitle: true
            SettingsSmallButton {
                objectName: "openSaveFolder"
                label: Texts.s.wsOpen
                onActivated: page.screen.openSaveFolder()
            }
            SettingsSmallButton {
                objectName: "changeSaveFolder"
                label: Texts.s.wsChange
                onActivated: page.changeFolderRequested()
            }
        }
        SettingsRow {
            objectName: "rowOpenAfterReceiving"
            glyph: "openFolder"
            title: Texts.s.wsOpenAfterReceiving
            subtitle: Texts.s.wsOpenAfterReceivingHint
            kind: "switch"
            switchedOn: page.screen.openOnComplete
            onFlipped: on => page.screen.setOpenOnComplete(on)
        }
    }
    SettingsSection {
        header: Texts.s.wsSending
        SettingsRow {
            objectName: "rowFileSizeWarning"
            first: true
            glyph: "size"
            title: Texts.s.fileSizeWarning
            subtitle: Texts.s.wsFileSizeHint
            kind: "value"
            value: page.screen.fileSizeWarningShown
            onOpened: page.fileSizeRequested()
        }
    }
    SettingsSection {
        header: Texts.s.wsTrustedDevices
        SettingsRow {
            objectName: "rowAutoAccept"
            first: true
            glyph: "checkCircle"
            title: Texts.s.autoAcceptKnownDevices
            subtitle: Texts.s.wsAutoAcceptHint
            kind: "switch"
            switchedOn: page.screen.autoAccept
            onFlipped: on => page.screen.setAutoAccept(on)
        }
        SettingsRow {
            objectName: "rowTrustedDevices"
            glyph: "trusted"
            title: Texts.s.wsTrustedDevices
            subtitle: page.screen.trustedSummary
            kind: "value"
            onOpened: page.trustedRequested()
        }
    }
}
