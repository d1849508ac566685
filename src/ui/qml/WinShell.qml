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
            objectName: "transferPage"
            anchors.fill: parent
            visible: shell.controller.pageIndex === 0
            focus: visible
            animate: visible && shell.windowShown
            onOpenSettings: shell.controller.openSettings()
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

    WinUpdateBanner {
        id: updateBanner
        objectName: "updateBanner"
        anchors.left: pages.left
        anchors.leftMargin: 20
        anchors.bottom: pages.bottom
        // Above the mode dock while the window is narrow.
        anchors.bottomMargin: updateBanner.controller.bottomInset(shell.width)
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
