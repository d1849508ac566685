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
    readonly property SettingsScreenController controller: Screens.settings
    readonly property SettingsScreenController screen: Screens.settings
    readonly property AboutUpdateController updates: Screens.about
    readonly property AboutUpdateController about: Screens.about
    readonly property var titles: [Texts.s.wsGeneral, Texts.s.wsTransfers, Texts.s.wsPrivacy, Texts.s.wsAppearance,
                                   Texts.s.wsAbout]
    readonly property var descriptions: [Texts.s.wsGeneralDesc, Texts.s.wsTransfersDesc, Texts.s.wsPrivacyDesc,
                                         Texts.s.wsAppearanceDesc, Texts.s.wsAboutDesc]
    readonly property var icons: ["general", "transfers", "lock", "appearance", "info"]

    Connections {
        target: page.screen
        function onNotice(message, tone, durationMs) {
            WinSnack.show(message, durationMs, tone, 28, page.wide ? 236 : 0)
        }
        function onCategoryChanged() { pageFade.restart() }
    }
    Connections {
        target: page.about
        function onNotice(message, tone, durationMs) {
            WinSnack.show(message, durationMs, tone, 28, page.wide ? 236 : 0)
        }
    }
    onVisibleChanged: if (visible) page.screen.shown()
    Component.onCompleted: if (visible) page.screen.shown()

    SettingsSidebar {
        id: sidebar
        objectName: "settingsSidebar"
        visible: page.wide
        width: 236
        height: parent.height
        screen: page.screen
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
                screen: page.screen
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
                    ReadableText {
                        objectName: "categoryTitle"
                        width: parent.width
                        horizontalAlignment: Text.AlignLeft
                        text: page.titles[page.screen.category]
                        font.family: Theme.displayFont
                        font.pixelSize: 26
                        font.weight: Font.DemiBold
                        color: Theme.brightText
                        Accessible.role: Accessible.Heading
                    }
                    ReadableText {
                        width: parent.width
                        horizontalAlignment: Text.AlignLeft
                        text: page.descriptions[page.screen.category]
                        font.pixelSize: 14
                        bottomPadding: 18
                    }
                    SettingsGeneralPage {
                        objectName: "generalPage"
                        width: parent.width
                        visible: page.screen.category === 0
                        screen: page.screen
                        onRenameRequested: renameDialog.open()
                        onLanguageRequested: languageDialog.open()
                    }
                    SettingsTransfersPage {
                        objectName: "transfersPage"
                        width: parent.width
                        visible: page.screen.category === 1
                        screen: page.screen
                        onChangeFolderRequested: page.pickFolder()
                        onFileSizeRequested: fileSizeDialog.open()
                        onTrustedRequested: {
                            page.screen.refreshTrusted()
                            trustedDialog.open()
                        }
                    }
                    SettingsPrivacyPage {
                        objectName: "privacyPage"
                        width: parent.width
                        visible: page.screen.category === 2
                        screen: page.screen
                    }
                    SettingsAppearancePage {
                        objectName: "appearancePage"
                        width: parent.width
                        visible: page.screen.category === 3
                        screen: page.screen
                        onStrengthRequested: strengthDialog.open()
                    }
                    SettingsAboutPage {
                        objectName: "aboutPage"
                        width: parent.width
                        visible: page.screen.category === 4
                        screen: page.screen
                        updates: page.about
                    }
                }
                transform: Translate { id: slide }
            }
        }
    }
    ParallelAnimation {
        id: pageFade
        NumberAnimation { target: content; property: "opacity"; from: 0; to: 1; duration: Theme.motion(320); easing.type: Easing.OutCubic }
        NumberAnimation { target: slide; property: "y"; from: Theme.reduceMotion ? 0 : 10; to: 0; duration: Theme.motion(320); easing.type: Easing.OutCubic }
    }

    // The mouse's back button returns to the transfer page; on top, as it takes no other button.
    MouseArea {
        anchors.fill: parent
        acceptedButtons: Qt.BackButton
        onClicked: page.back()
    }

    function pickFolder() {
        // A dialog that could not be shown stays invisible and says nothing: say it here.
        folderPicker.currentFolder = "file://" + page.screen.saveFolder()
        folderPicker.open()
        if (!folderPicker.visible)
            page.screen.saveFolderPickerFailed()
    }
    FolderDialog {
        id: folderPicker
        objectName: "saveFolderPicker"
        // Made before the page is in a window: without one it never shows.
        parentWindow: page.Window.window
        title: Texts.s.wsChooseSaveFolder
        onAccepted: page.screen.saveFolderPicked(decodeURIComponent(String(selectedFolder).replace(/^file:\/\//, "")))
    }
    RenameDialog {
        id: renameDialog
        onClosed: page.forceActiveFocus()
        objectName: "renameDialog"
        screen: page.screen
        onRenamed: name => page.screen.rename(name)
    }
    LanguagePickerDialog {
        id: languageDialog
        onClosed: page.forceActiveFocus()
        objectName: "languageDialog"
        screen: page.screen
        onChosen: code => page.screen.chooseLanguage(code)
    }
    SettingsChoiceDialog {
        id: strengthDialog
        onClosed: page.forceActiveFocus()
        objectName: "strengthDialog"
        title: Texts.s.wsBackgroundPresence
        subtitle: Texts.s.wsBackgroundPresenceHint
        current: page.screen.motionStrength
        choices: [{ value: "subtle", label: Texts.s.wsSubtle }, { value: "balanced", label: Texts.s.wsBalanced },
                  { value: "vivid", label: Texts.s.wsVivid }]
        onChosen: value => page.screen.chooseMotionStrength(value)
    }
    SettingsChoiceDialog {
        id: fileSizeDialog
        onClosed: page.forceActiveFocus()
        objectName: "fileSizeDialog"
        title: Texts.s.fileSizeWarning
        subtitle: Texts.s.wsFileSizeHint
        current: page.screen.fileSizeWarning
        choices: page.screen.fileSizeChoices
        onChosen: value => page.screen.chooseFileSizeWarning(value)
    }
    TrustedDevicesDialog {
        id: trustedDialog
        onClosed: page.forceActiveFocus()
        objectName: "trustedDialog"
        screen: page.screen
    }

    // For the shell's Escape: a dialog above the page keeps Escape for itself.
    readonly property bool dialogOpen: renameDialog.opened || languageDialog.opened || strengthDialog.opened
                                       || fileSizeDialog.opened || trustedDialog.opened || folderPicker.visible
}
