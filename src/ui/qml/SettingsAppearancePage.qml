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
            icon: "sparkle"
            title: Texts.s.wsLiveBackground
            subtitle: Texts.s.wsLiveBackgroundHint
            kind: "switch"
            checked: page.screen.liveBackground
            onToggled: on => page.screen.setLiveBackground(on)
        }
        SettingsRow {
            objectName: "rowBackgroundPresence"
            icon: "wave"
            title: Texts.s.wsBackgroundPresence
            subtitle: Texts.s.wsBackgroundPresenceHint
            kind: "value"
            value: page.screen.motionStrengthShown
            enabled: page.screen.liveBackground
            onOpened: page.strengthRequested()
        }
        SettingsRow {
            objectName: "rowReduceMotion"
            icon: "pause"
            title: Texts.s.wsReduceMotion
            subtitle: Texts.s.wsReduceMotionHint
            subtitleLines: 2
            kind: "switch"
            checked: page.screen.reduceMotion
            onToggled: on => page.screen.setReduceMotion(on)
        }
    }
}
