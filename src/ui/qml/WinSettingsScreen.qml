import QtQuick
import QtQuick.Dialogs
import Lumadrop

// The settings page: five categories, a sidebar from 760 wide (a wrapping strip of titles below that),
// and the selected category's sections, at most 720 wide, centred and scrollable. The controllers hold
// the values and actions; this file lays them out and opens the dialogs and the folder picker.
FocusScope {
    id: page
    signal back

    readonly property bool wide: width >= 760
    readonly property alias controller: screen
    readonly property alias updates: about
    readonly property var titles: [Texts.s.wsGeneral, Texts.s.wsTransfers, Texts.s.wsPrivacy, Texts.s.wsAppearance,
                                   Texts.s.wsAbout]
    readonly property var descriptions: [Texts.s.wsGeneralDesc, Texts.s.wsTransfersDesc, Texts.s.wsPrivacyDesc,
                                         Texts.s.wsAppearanceDesc, Texts.s.wsAboutDesc]
    readonly property var icons: ["general", "transfers", "lock", "appearance", "info"]

    SettingsScreenController {
        id: screen
        objectName: "settingsController"
        onNotice: (message, tone, durationMs) => WinSnack.show(message, durationMs, tone, 28, page.wide ? 236 : 0)
        onCategoryChanged: pageFade.restart()
    }
    AboutUpdateController {
        id: about
        objectName: "aboutUpdate"
        onNotice: (message, tone, durationMs) => WinSnack.show(message, durationMs, tone, 28, page.wide ? 236 : 0)
    }
    onVisibleChanged: if (visible) screen.shown()
    Component.onCompleted: if (visible) screen.shown()

    SettingsSidebar {
        id: sidebar
        objectName: "settingsSidebar"
        visible: page.wide
        width: 236
        height: parent.height
        screen: screen
        titles: page.titles
        icons: page.icons
    }

    Flickable {
        id: scroller
        anchors.fill: parent
        anchors.leftMargin: page.wide ? 236 : 0
        contentHeight: column.implicitHeight + 72
        clip: true
        boundsBehavior: Flickable.StopAtBounds

        Column {
            id: column
            width: Math.min(720, scroller.width - 64)
            x: (scroller.width - width) / 2
            y: 34
            spacing: 22

            SettingsCategoryStrip {
                objectName: "settingsStrip"
                visible: !page.wide
                width: parent.width
                screen: screen
                titles: page.titles
            }
            Item {
                id: content
                width: parent.width
                height: body.implicitHeight
                Column {
                    id: body
                    width: parent.width
                    spacing: 6
                    WinText {
                        objectName: "categoryTitle"
                        width: parent.width
                        horizontalAlignment: Text.AlignLeft
                        text: page.titles[screen.category]
                        font.family: WinTheme.displayFont
                        font.pixelSize: 26
                        font.weight: Font.DemiBold
                        color: WinTheme.brightText
                        Accessible.role: Accessible.Heading
                    }
                    WinText {
                        width: parent.width
                        horizontalAlignment: Text.AlignLeft
                        text: page.descriptions[screen.category]
                        font.pixelSize: 14
                        bottomPadding: 18
                    }
                    SettingsGeneralPage {
                        objectName: "generalPage"
                        width: parent.width
                        visible: screen.category === 0
                        screen: screen
                        onRenameRequested: renameDialog.open()
                        onLanguageRequested: languageDialog.open()
                    }
                    SettingsTransfersPage {
                        objectName: "transfersPage"
                        width: parent.width
                        visible: screen.category === 1
                        screen: screen
                        onChangeFolderRequested: page.pickFolder()
                        onFileSizeRequested: fileSizeDialog.open()
                        onTrustedRequested: {
                            screen.refreshTrusted()
                            trustedDialog.open()
                        }
                    }
                    SettingsPrivacyPage {
                        objectName: "privacyPage"
                        width: parent.width
                        visible: screen.category === 2
                        screen: screen
                    }
                    SettingsAppearancePage {
                        objectName: "appearancePage"
                        width: parent.width
                        visible: screen.category === 3
                        screen: screen
                        onStrengthRequested: strengthDialog.open()
                    }
                    SettingsAboutPage {
                        objectName: "aboutPage"
                        width: parent.width
                        visible: screen.category === 4
                        screen: screen
                        updates: about
                    }
                }
                transform: Translate { id: slide }
            }
        }
    }
    ParallelAnimation {
        id: pageFade
        NumberAnimation { target: content; property: "opacity"; from: 0; to: 1; duration: WinTheme.motion(320); easing.type: Easing.OutCubic }
        NumberAnimation { target: slide; property: "y"; from: WinTheme.reduceMotion ? 0 : 10; to: 0; duration: WinTheme.motion(320); easing.type: Easing.OutCubic }
    }

    // The mouse's back button returns to the transfer page; on top, as it takes no other button.
    MouseArea {
        anchors.fill: parent
        acceptedButtons: Qt.BackButton
        onClicked: page.back()
    }

    function pickFolder() {
        try {
            folderPicker.currentFolder = "file://" + screen.saveFolder()
            folderPicker.open()
        } catch (error) {
            screen.saveFolderPickerFailed()
        }
    }
    FolderDialog {
        id: folderPicker
        // Made before the page is in a window: without one it never shows.
        parentWindow: page.Window.window
        title: Texts.s.wsChooseSaveFolder
        onAccepted: screen.saveFolderPicked(decodeURIComponent(selectedFolder.toString().replace(/^file:\/\//, "")))
    }
    RenameDialog {
        id: renameDialog
        onClosed: page.forceActiveFocus()
        objectName: "renameDialog"
        screen: screen
        onRenamed: name => screen.rename(name)
    }
    LanguagePickerDialog {
        id: languageDialog
        onClosed: page.forceActiveFocus()
        objectName: "languageDialog"
        screen: screen
        onChosen: code => screen.chooseLanguage(code)
    }
    SettingsChoiceDialog {
        id: strengthDialog
        onClosed: page.forceActiveFocus()
        objectName: "strengthDialog"
        title: Texts.s.wsBackgroundPresence
        subtitle: Texts.s.wsBackgroundPresenceHint
        current: screen.motionStrength
        choices: [{ value: "subtle", label: Texts.s.wsSubtle }, { value: "balanced", label: Texts.s.wsBalanced },
                  { value: "vivid", label: Texts.s.wsVivid }]
        onChosen: value => screen.chooseMotionStrength(value)
    }
    SettingsChoiceDialog {
        id: fileSizeDialog
        onClosed: page.forceActiveFocus()
        objectName: "fileSizeDialog"
        title: Texts.s.fileSizeWarning
        subtitle: Texts.s.wsFileSizeHint
        current: screen.fileSizeWarning
        choices: screen.fileSizeChoices
        onChosen: value => screen.chooseFileSizeWarning(value)
    }
    TrustedDevicesDialog {
        id: trustedDialog
        onClosed: page.forceActiveFocus()
        objectName: "trustedDialog"
        screen: screen
    }

    // For the shell's Escape: a dialog above the page keeps Escape for itself.
    readonly property bool dialogOpen: renameDialog.opened || languageDialog.opened || strengthDialog.opened
                                       || fileSizeDialog.opened || trustedDialog.opened || folderPicker.visible
}
