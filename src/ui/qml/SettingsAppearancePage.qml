import QtQuick
import Lumadrop

// Appearance: the living background, how present it is, and reduced motion.
Column {
    id: page
    property var screen
    signal strengthRequested
    spacing: 26

    SettingsSection {
        header: Texts.s.wsAppearance
        SettingsRow {
            objectName: "rowLiveBackground"
            first: true
            glyph: "sparkle"
            title: Texts.s.wsLiveBackground
            subtitle: Texts.s.wsLiveBackgroundHint
            kind: "switch"
            switchedOn: page.screen.liveBackground
            onFlipped: on => page.screen.setLiveBackground(on)
        }
        SettingsRow {
            objectName: "rowBackgroundPresence"
            glyph: "wave"
            title: Texts.s.wsBackgroundPresence
            subtitle: Texts.s.wsBackgroundPresenceHint
            kind: "value"
            value: page.screen.motionStrengthShown
            enabled: page.screen.liveBackground
            onOpened: page.strengthRequested()
        }
        SettingsRow {
            objectName: "rowReduceMotion"
            glyph: "pause"
            title: Texts.s.wsReduceMotion
            subtitle: Texts.s.wsReduceMotionHint
            kind: "switch"
            switchedOn: page.screen.reduceMotion
            onFlipped: on => page.screen.setReduceMotion(on)
        }
    }
}
