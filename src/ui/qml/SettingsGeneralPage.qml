pragma ComponentBehavior: Bound
import QtQuick
import Lumadrop

// General: device name and colour, start at login, the tray, sounds, language.
Column {
    id: page
    property var screen
    signal renameRequested
    signal languageRequested
    spacing: 26

    SettingsSection {
        header: Texts.s.device
        SettingsRow {
            objectName: "rowDeviceName"
            first: true
            glyph: "device"
            title: Texts.s.deviceName
            subtitle: Texts.s.wsDeviceNameHint
            kind: "value"
            value: page.screen.deviceNameShown
            onOpened: page.renameRequested()
        }
        SettingsRow {
            objectName: "rowDeviceColor"
            glyph: "palette"
            title: Texts.s.deviceColor
            subtitle: Texts.s.wsDeviceColorHint
            Repeater {
                model: page.screen.swatches
                delegate: WinPressable {
                    id: swatch
                    required property var modelData
                    width: 24
                    height: 24
                    radii: [12, 12, 12, 12]
                    label: modelData.label
                    selected: modelData.checked
                    Accessible.checkable: true
                    Accessible.checked: modelData.checked
                    onActivated: page.screen.setDeviceColor(modelData.name)
                    Rectangle {
                        anchors.fill: parent
                        radius: width / 2
                        color: swatch.modelData.color
                        border.width: swatch.modelData.checked ? 2 : 0
                        border.color: "white"
                        scale: swatch.hoveredLook ? 1.08 : 1
                        Behavior on scale { NumberAnimation { duration: Theme.motion(140) } }
                    }
                    Icon {
                        anchors.centerIn: parent
                        visible: swatch.modelData.checked
                        kind: "check"
                        size: 13
                        stroke: 2.6
                        color: "#0A0F1E"
                    }
                }
            }
        }
    }
    SettingsSection {
        header: Texts.s.wsStartupSound
        SettingsRow {
            objectName: "rowLaunchAtStartup"
            first: true
            glyph: "power"
            title: Texts.s.wsLaunchAtStartup
            subtitle: Texts.s.wsLaunchAtStartupHint
            kind: "switch"
            switchedOn: page.screen.launchAtStartup
            onFlipped: on => page.screen.setLaunchAtStartup(on)
        }
        SettingsRow {
            objectName: "rowCloseToTray"
            glyph: "tray"
            title: Texts.s.ntCloseToTray
            subtitle: page.screen.closeToTrayHint
            kind: "switch"
            enabled: page.screen.trayAvailable
            switchedOn: page.screen.closeToTray
            onFlipped: on => page.screen.setCloseToTray(on)
        }
        SettingsRow {
            objectName: "rowSound"
            glyph: "sound"
            title: Texts.s.soundEffects
            subtitle: Texts.s.wsSoundHint
            kind: "switch"
            switchedOn: page.screen.soundEnabled
            onFlipped: on => page.screen.setSoundEnabled(on)
        }
    }
    SettingsSection {
        header: Texts.s.language
        SettingsRow {
            objectName: "rowLanguage"
            first: true
            glyph: "globe"
            title: Texts.s.selectLanguage
            kind: "value"
            value: page.screen.languageName
            onOpened: page.languageRequested()
        }
    }
}
