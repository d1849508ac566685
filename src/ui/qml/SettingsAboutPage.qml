pragma ComponentBehavior: Bound
import QtQuick
import Lumadrop

// About: the card with version and update state, and the help and legal links.
Column {
    id: page
    property var screen
    property var updates
    spacing: 26

    Rectangle {
        objectName: "aboutCard"
        width: parent.width
        height: 96
        radius: 18
        color: Qt.rgba(0x14 / 255, 0x1D / 255, 0x2E / 255, 0.86)
        border.width: 1
        border.color: Qt.rgba(Theme.accent.r, Theme.accent.g, Theme.accent.b, 0.22)
        AppIcon {
            x: 20
            anchors.verticalCenter: parent.verticalCenter
            scale: 1.8
            transformOrigin: Item.Left
        }
        Column {
            x: 82
            width: parent.width - 82 - (updateButton.visible ? updateButton.width + 36 : 20)
            anchors.verticalCenter: parent.verticalCenter
            spacing: 3
            ReadableText {
                horizontalAlignment: Text.AlignLeft
                text: "Lumadrop"
                font.family: Theme.displayFont
                font.pixelSize: 18
                font.weight: Font.DemiBold
                color: Theme.brightText
            }
            ReadableText {
                visible: text.length > 0
                horizontalAlignment: Text.AlignLeft
                text: page.screen.versionLine
                font.pixelSize: 13
            }
            ReadableText {
                objectName: "updateStatus"
                width: parent.width
                visible: text.length > 0
                horizontalAlignment: Text.AlignLeft
                text: page.updates.statusText
                font.pixelSize: 13
                font.weight: Font.Medium
                color: page.updates.statusTone === "success" ? Theme.successGreen
                     : page.updates.statusTone === "failure" ? Theme.failureRed
                     : page.updates.statusTone === "accent" ? Theme.accentLight
                     : page.updates.statusTone === "checking" ? "#9DB0CC" : Theme.quietGrey
                Accessible.role: Accessible.StaticText
            }
        }
        SettingsSmallButton {
            id: updateButton
            objectName: "updateButton"
            visible: page.updates.updatesOffered
            anchors.right: parent.right
            anchors.rightMargin: 20
            anchors.verticalCenter: parent.verticalCenter
            label: page.updates.buttonLabel
            enabled: page.updates.buttonEnabled
            onActivated: page.updates.press()
        }
    }
    SettingsSection {
        objectName: "helpLinks"
        visible: page.screen.helpLinksShown
        header: Texts.s.wsHelpLegal
        Repeater {
            model: [
                { key: "releaseNotes", path: "/changelog", icon: "doc" },
                { key: "reportABug", path: "/feedback", icon: "bug" },
                { key: "privacyPolicy", path: "/privacy", icon: "lock" },
                { key: "termsOfService", path: "/terms", icon: "doc" }
            ]
            delegate: SettingsRow {
                required property var modelData
                required property int index
                first: index === 0
                glyph: modelData.icon
                title: Texts.s[modelData.key]
                kind: "link"
                onOpened: page.screen.openHelpLink(modelData.path)
            }
        }
    }
}
