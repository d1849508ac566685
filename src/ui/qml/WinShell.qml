import QtQuick
import QtQuick.Window
import Lumadrop

// The window's content: title bar, both pages kept alive (only the current one visible and focusable),
// the notice layer and the resize edges.
FocusScope {
    id: shell
    objectName: "shell"
    // The page this shell opens on (the route's); later route changes do not move it.
    property int initialIndex: 0
    readonly property int pageIndex: shell.controller.pageIndex
    readonly property bool windowShown: windowControls.exposed
    readonly property ShellController controller: Screens.shell

    Component.onCompleted: shell.controller.enter(initialIndex)
    Connections {
        target: shell.controller
        function onNotice(message, tone, durationMs) { WinSnack.show(message, durationMs, tone) }
    }
    WindowControls {
        id: windowControls
        objectName: "windowControls"
        window: shell.Window.window
    }

    Keys.onEscapePressed: event => {
        event.accepted = shell.controller.handleEscape(Window.activeFocusItem, settingsPage.dialogOpen)
    }

    WinWindowTitleBar {
        id: titleBar
        width: parent.width
        pageIndex: shell.controller.pageIndex
        controls: windowControls
        onBack: shell.controller.backToTransfer()
    }

    Item {
        id: pages
        anchors.top: titleBar.bottom
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom

        TransferPage {
            id: transferPage
            objectName: "transferPage"
            anchors.fill: parent
            visible: shell.controller.pageIndex === 0
            focus: visible
            animate: visible && shell.windowShown
            onOpenSettings: shell.controller.openSettings()
            cardBand: updateBanner.controller.shown && !updateBanner.beside ? updateBanner.height + updateBanner.controller.gap : 0
        }
        WinSettingsScreen {
            id: settingsPage
            objectName: "settingsPage"
            anchors.fill: parent
            visible: shell.controller.pageIndex === 1
            focus: visible
            onBack: shell.controller.backToTransfer()
        }
    }

    // Beside the mode dock while it fits there with its text in two lines, else in the band the transfer page
    // leaves above the dock (stacked when its text needs the width). The settings page shows the same offer
    // and actions in its about card, so the card stays off it.
    WinUpdateBanner {
        id: updateBanner
        objectName: "updateBanner"
        readonly property bool beside: updateBanner.controller.fitsBeside(transferPage.dockLeft) && updateBanner.fitsBeside
        besideCardWidth: updateBanner.controller.besideWidth(transferPage.dockLeft)
        liftedCardWidth: updateBanner.controller.liftedWidth(pages.width)
        stacked: !updateBanner.beside && updateBanner.stacksLifted
        visible: updateBanner.v > 0 && shell.controller.pageIndex === 0
        width: updateBanner.beside ? updateBanner.besideCardWidth : updateBanner.liftedCardWidth
        anchors.left: pages.left
        anchors.leftMargin: 20
        anchors.bottom: pages.bottom
        anchors.bottomMargin: updateBanner.beside ? 20 : pages.height - transferPage.dockTop + updateBanner.controller.gap
    }

    SnackHost {
        anchors.fill: parent
    }

    WindowResizeFrame {
        anchors.fill: parent
        controls: windowControls
        visible: !windowControls.maximized
    }
}
