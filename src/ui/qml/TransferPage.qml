import QtQuick
import QtQuick.Dialogs
import Lumadrop

// The transfer page: the living background, the top line, the current stage (empty, deck or receive)
// in the stage switcher, and the mode dock. The page controller holds its state and actions; this file
// only lays them out and opens the pickers and dialogs it asks for.
FocusScope {
    id: page
    property bool animate: true
    property bool serverRunning: false
    signal openSettings

    readonly property bool compact: height < 620
    readonly property alias controller: screen

    LocalScreenController {
        id: screen
        onNotice: (message, tone, durationMs) => WinSnack.show(message, durationMs, tone)
        onLargeFileQuestionChanged: if (largeFileQuestion) largeFiles.open()
    }
    ReceiveDeskController {
        id: desk
    }
    AtmosphereClock {
        id: atmosphere
        active: page.animate && WinTheme.liveBackground
        reduced: WinTheme.reduceMotion
    }

    WinTransferBackground {
        anchors.fill: parent
        live: WinTheme.liveBackground
        phaseA: atmosphere.phaseA
        phaseB: atmosphere.phaseB
        pointerX: atmosphere.pointerX
        pointerY: atmosphere.pointerY
        strength: WinTheme.motionStrength
        intensity: screen.backgroundIntensity
        accent: WinTheme.accent
        accentSoft: WinTheme.accentSoft
        accentMid: WinTheme.accentMid
        accentDeep: WinTheme.accentDeep
        Behavior on intensity { NumberAnimation { duration: WinTheme.reduceMotion ? 1 : 700; easing.type: Easing.OutCubic } }
    }
    WinGrainLayer {
        anchors.fill: parent
    }
    HoverHandler {
        onPointChanged: if (hovered) atmosphere.pointerMoved(point.position.x, point.position.y, page.width, page.height)
        onHoveredChanged: if (!hovered) atmosphere.pointerLeft()
    }

    // A click on any free spot of the empty stage opens or closes its choice tray.
    WinPressable {
        objectName: "sendOptionsArea"
        anchors.fill: parent
        visible: screen.stage === "empty"
        focusPolicy: Qt.NoFocus
        label: screen.sendOptions ? Texts.s.wtCloseSendOptions : Texts.s.wtChooseWhatToSend
        onActivated: screen.toggleSendOptions()
    }

    Item {
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        anchors.leftMargin: 27
        anchors.rightMargin: 27
        anchors.topMargin: page.compact ? 17 : 26
        height: 48
        IdentityChip {
            objectName: "identityChip"
            anchors.left: parent.left
            name: screen.ownName
            letter: screen.badgeLetter
            animate: page.animate
        }
        WinIconButton {
            objectName: "openSettings"
            anchors.right: parent.right
            anchors.verticalCenter: parent.verticalCenter
            width: 48
            height: 48
            glyph: "settings"
            label: Texts.s.wtOpenSettings
            onActivated: page.openSettings()
        }
    }

    StageSwitcher {
        id: stages
        anchors.fill: parent
        anchors.leftMargin: 24
        anchors.rightMargin: 24
        anchors.topMargin: page.compact ? 76 : 90
        anchors.bottomMargin: page.compact ? 94 : 110
        stage: screen.stage
        direction: screen.stageDirection

        EmptyStage {
            objectName: "emptyStage"
            anchors.fill: parent
            visible: stages.shown("empty")
            enabled: stages.current === "empty"
            opacity: stages.opacityOf("empty")
            transform: Translate { x: stages.offsetOf("empty").x; y: stages.offsetOf("empty").y }
            trayOpen: screen.sendOptions
            onPickFiles: page.pickFiles()
            onPickFolder: page.pickFolder()
            onComposeText: page.composeText()
        }
        SendDeck {
            objectName: "sendDeck"
            anchors.fill: parent
            visible: stages.shown("deck")
            enabled: stages.current === "deck"
            opacity: stages.opacityOf("deck")
            transform: Translate { x: stages.offsetOf("deck").x; y: stages.offsetOf("deck").y }
            page: screen
            animate: page.animate
            onPickFiles: page.pickFiles()
            onPickFolder: page.pickFolder()
            onComposeText: page.composeText()
            onShowQr: qrDialog.open()
        }
        Item {
            anchors.fill: parent
            visible: stages.shown("receive")
            enabled: stages.current === "receive"
            opacity: stages.opacityOf("receive")
            transform: Translate { x: stages.offsetOf("receive").x; y: stages.offsetOf("receive").y }
            ReadyToReceiveView {
                objectName: "readyToReceive"
                anchors.fill: parent
                visible: desk.view === "none"
                ownName: screen.ownName
                onShowQr: qrDialog.open()
            }
            WinReceiveDesk {
                objectName: "receiveDesk"
                anchors.fill: parent
                visible: desk.view !== "none"
                controller: desk
                onShowInFolder: screen.showReceivedItem()
                onCopyText: screen.copyReceivedText()
            }
        }
    }

    WinTransferModeDock {
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.bottom: parent.bottom
        anchors.bottomMargin: page.compact ? 14 : 25
        mode: screen.stage === "receive" ? "receive" : "send"
        enabled: screen.modeDockEnabled
        animate: page.animate
        onModeRequested: newMode => screen.setMode(newMode)
    }

    DropArea {
        anchors.fill: parent
        onDropped: drop => {
            if (!drop.hasUrls)
                return
            screen.drop(drop.urls.map(url => decodeURIComponent(url.toString().replace(/^file:\/\//, ""))))
            drop.accept(Qt.CopyAction)
        }
    }

    // Ctrl+V, unless a text field (or a dialog above the page) has it.
    Shortcut {
        sequences: [StandardKey.Paste]
        enabled: page.visible && page.animate && !page.dialogOpen
        onActivated: screen.pasteClipboard()
    }
    // Escape closes an open tray wherever the focus is (the title bar's controls included).
    Shortcut {
        sequence: "Escape"
        enabled: page.visible && !page.dialogOpen && (screen.sendOptions || screen.addOptions)
        onActivated: screen.closeOptions()
    }

    readonly property bool dialogOpen: composer.visible || qrDialog.visible || largeFiles.visible
                                       || filePicker.visible || folderPicker.visible

    function pickFiles() {
        if (!screen.basketEditable)
            return
        screen.closeOptions()
        filePicker.open()
    }
    function pickFolder() {
        if (!screen.basketEditable)
            return
        screen.closeOptions()
        folderPicker.open()
    }
    function composeText() {
        if (!screen.basketEditable)
            return
        screen.closeOptions()
        composer.open()
    }

    // The dialogs are made before the page is in a window: without a window they never show.
    FileDialog {
        id: filePicker
        parentWindow: page.Window.window
        fileMode: FileDialog.OpenFiles
        onAccepted: screen.addPickedFiles(selectedFiles.map(url => decodeURIComponent(url.toString().replace(/^file:\/\//, ""))))
    }
    FolderDialog {
        id: folderPicker
        parentWindow: page.Window.window
        title: Texts.s.wtChooseFolderToSend
        onAccepted: screen.addFolder(decodeURIComponent(selectedFolder.toString().replace(/^file:\/\//, "")))
    }
    WinTextComposer {
        id: composer
        objectName: "textComposer"
        onSubmitted: (name, text) => screen.addComposedText(name, text)
    }
    WinQrDialog {
        id: qrDialog
        objectName: "qrDialog"
    }
    LargeFileDialog {
        id: largeFiles
        objectName: "largeFileDialog"
        body: screen.largeFileBody
        lines: screen.largeFileLines
        onAnswered: yes => screen.answerLargeFiles(yes)
    }
}
