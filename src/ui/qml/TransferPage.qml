import QtQuick
import QtQuick.Dialogs
import Lumadrop

// The transfer page: the living background, the top line, the current stage (empty, deck or receive)
// in the stage switcher, and the mode dock. The page controller holds its state and actions; this file
// only lays them out and opens the pickers and dialogs it asks for.
FocusScope {
    id: page
    property bool animate: true
    signal openSettings

    readonly property bool compact: height < 620
    // The band the shell's update card takes above the mode dock when it cannot sit beside it: the stages
    // end above it, so the card covers nothing.
    property real cardBand: 0
    readonly property real dockLeft: modeDock.x
    readonly property real dockTop: modeDock.y
    readonly property LocalScreenController controller: Screens.transfer
    readonly property LocalScreenController screen: Screens.transfer
    readonly property ReceiveDeskController desk: Screens.receiveDesk
    readonly property AtmosphereClock atmosphere: Screens.atmosphere

    Connections {
        target: page.screen
        function onNotice(message, tone, durationMs) { WinSnack.show(message, durationMs, tone) }
        function onLargeFileQuestionChanged() { if (page.screen.largeFileQuestion) largeFiles.open() }
    }
    Binding {
        target: page.atmosphere
        property: "active"
        value: page.animate && Theme.liveBackground
    }
    Binding {
        target: page.atmosphere
        property: "reduced"
        value: Theme.reduceMotion
    }

    WinTransferBackground {
        anchors.fill: parent
        live: Theme.liveBackground
        phaseA: page.atmosphere.phaseA
        phaseB: page.atmosphere.phaseB
        pointerX: page.atmosphere.pointerX
        pointerY: page.atmosphere.pointerY
        strength: Theme.motionStrength
        intensity: page.screen.backgroundIntensity
        accent: Theme.accent
        accentSoft: Theme.accentSoft
        accentMid: Theme.accentMid
        accentDeep: Theme.accentDeep
        Behavior on intensity { NumberAnimation { duration: Theme.reduceMotion ? 1 : 700; easing.type: Easing.OutCubic } }
    }
    GrainLayer {
        anchors.fill: parent
    }
    HoverHandler {
        onPointChanged: if (hovered) page.atmosphere.pointerMoved(point.position.x, point.position.y, page.width, page.height)
        onHoveredChanged: if (!hovered) page.atmosphere.pointerLeft()
    }

    // A click on any free spot of the empty stage opens or closes its choice tray.
    WinPressable {
        objectName: "sendOptionsArea"
        anchors.fill: parent
        visible: page.screen.stage === LocalScreenController.EmptyStage
        focusPolicy: Qt.NoFocus
        label: page.screen.sendOptions ? Texts.s.wtCloseSendOptions : Texts.s.wtChooseWhatToSend
        onActivated: page.screen.toggleSendOptions()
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
            name: page.screen.ownName
            letter: page.screen.badgeLetter
            animate: page.animate
        }
        // The settings control mirrors the identity chip: a round body on the same plate, framed by the
        // same living outline, its edge 27 from the window's right edge as the chip's is from the left.
        Item {
            anchors.right: parent.right
            anchors.verticalCenter: parent.verticalCenter
            width: 48
            height: 48
            SignatureShape {
                anchors.fill: parent
                radii: [24, 24, 24, 24]
                color: Qt.rgba(Theme.surface.r, Theme.surface.g, Theme.surface.b, 0.9)
            }
            WinLivingOutline {
                anchors.fill: parent
                color: Theme.accent
                running: page.animate && !Theme.reduceMotion
            }
            IconButton {
                objectName: "openSettings"
                anchors.fill: parent
                glyph: "settings"
                label: Texts.s.wtOpenSettings
                onActivated: page.openSettings()
            }
        }
    }

    StageSwitcher {
        id: stages
        anchors.fill: parent
        anchors.leftMargin: 24
        anchors.rightMargin: 24
        anchors.topMargin: page.compact ? 76 : 90
        anchors.bottomMargin: (page.compact ? 94 : 110) + page.cardBand
        stage: page.screen.stage
        direction: page.screen.stageDirection

        EmptyStage {
            objectName: "emptyStage"
            anchors.fill: parent
            visible: stages.shown(LocalScreenController.EmptyStage)
            enabled: stages.current === LocalScreenController.EmptyStage
            opacity: stages.opacityOf(LocalScreenController.EmptyStage)
            transform: Translate { x: stages.offsetOf(LocalScreenController.EmptyStage).x; y: stages.offsetOf(LocalScreenController.EmptyStage).y }
            trayOpen: page.screen.sendOptions
            onPickFiles: page.pickFiles()
            onPickFolder: page.pickFolder()
            onComposeText: page.composeText()
        }
        SendDeck {
            objectName: "sendDeck"
            anchors.fill: parent
            visible: stages.shown(LocalScreenController.DeckStage)
            enabled: stages.current === LocalScreenController.DeckStage
            opacity: stages.opacityOf(LocalScreenController.DeckStage)
            transform: Translate { x: stages.offsetOf(LocalScreenController.DeckStage).x; y: stages.offsetOf(LocalScreenController.DeckStage).y }
            page: page.screen
            animate: page.animate
            onPickFiles: page.pickFiles()
            onPickFolder: page.pickFolder()
            onComposeText: page.composeText()
            onShowQr: qrDialog.open()
        }
        Item {
            anchors.fill: parent
            visible: stages.shown(LocalScreenController.ReceiveStage)
            enabled: stages.current === LocalScreenController.ReceiveStage
            opacity: stages.opacityOf(LocalScreenController.ReceiveStage)
            transform: Translate { x: stages.offsetOf(LocalScreenController.ReceiveStage).x; y: stages.offsetOf(LocalScreenController.ReceiveStage).y }
            ReadyToReceiveView {
                objectName: "readyToReceive"
                anchors.fill: parent
                visible: page.desk.view === ReceiveDeskController.NoView && !Screens.shell.cantReceive
                ownName: page.screen.ownName
                onShowQr: qrDialog.open()
            }
            CantReceiveView {
                objectName: "cantReceive"
                anchors.fill: parent
                visible: page.desk.view === ReceiveDeskController.NoView && Screens.shell.cantReceive
            }
            WinReceiveDesk {
                objectName: "receiveDesk"
                anchors.fill: parent
                visible: page.desk.view !== ReceiveDeskController.NoView
                controller: page.desk
                onShowInFolder: Screens.shell.showReceivedItem()
                onCopyText: page.screen.copyReceivedText()
            }
        }
    }

    WinTransferModeDock {
        id: modeDock
        objectName: "modeDock"
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.bottom: parent.bottom
        anchors.bottomMargin: page.compact ? 14 : 25
        mode: page.screen.stage === LocalScreenController.ReceiveStage ? LocalScreenController.ReceiveMode
                                                                     : LocalScreenController.SendMode
        enabled: page.screen.modeDockEnabled
        animate: page.animate
        onModeRequested: newMode => page.screen.setMode(newMode)
    }

    DropArea {
        anchors.fill: parent
        onDropped: drop => {
            if (!drop.hasUrls)
                return
            page.screen.drop(drop.urls.map(url => decodeURIComponent(url.toString().replace(/^file:\/\//, ""))))
            drop.accept(Qt.CopyAction)
        }
    }

    // Ctrl+V, unless a text field (or a dialog above the page) has it.
    Shortcut {
        sequences: [StandardKey.Paste] // qmllint disable unqualified
        enabled: page.visible && page.animate && !page.dialogOpen
        onActivated: page.screen.pasteClipboard()
    }
    // Escape closes an open tray wherever the focus is (the title bar's controls included).
    Shortcut {
        sequence: "Escape"
        enabled: page.visible && !page.dialogOpen && (page.screen.sendOptions || page.screen.addOptions)
        onActivated: page.screen.closeOptions()
    }

    readonly property bool dialogOpen: composer.visible || qrDialog.visible || largeFiles.visible
                                       || filePicker.visible || folderPicker.visible

    function pickFiles() {
        if (!page.screen.basketEditable)
            return
        page.screen.closeOptions()
        // A dialog that could not be shown stays invisible and says nothing: say it here.
        filePicker.open()
        if (!filePicker.visible)
            page.screen.filePickerFailed()
    }
    function pickFolder() {
        if (!page.screen.basketEditable)
            return
        page.screen.closeOptions()
        folderPicker.open()
        if (!folderPicker.visible)
            page.screen.folderPickerFailed()
    }
    function composeText() {
        if (!page.screen.basketEditable)
            return
        page.screen.closeOptions()
        composer.open()
    }

    // The dialogs are made before the page is in a window: without a window they never show.
    FileDialog {
        id: filePicker
        objectName: "filePicker"
        parentWindow: page.Window.window
        fileMode: FileDialog.OpenFiles
        onAccepted: {
            const paths = []
            for (let i = 0; i < selectedFiles.length; ++i)
                paths.push(decodeURIComponent(String(selectedFiles[i]).replace(/^file:\/\//, "")))
            page.screen.addPickedFiles(paths)
        }
    }
    FolderDialog {
        id: folderPicker
        objectName: "folderPicker"
        parentWindow: page.Window.window
        title: Texts.s.wtChooseFolderToSend
        onAccepted: page.screen.addFolder(decodeURIComponent(String(selectedFolder).replace(/^file:\/\//, "")))
    }
    TextComposer {
        id: composer
        objectName: "textComposer"
        onSubmitted: (name, text) => page.screen.addComposedText(name, text)
    }
    QrDialog {
        id: qrDialog
        objectName: "qrDialog"
    }
    LargeFileDialog {
        id: largeFiles
        objectName: "largeFileDialog"
        body: page.screen.largeFileBody
        lines: page.screen.largeFileLines
        onAnswered: yes => page.screen.answerLargeFiles(yes)
    }
}
