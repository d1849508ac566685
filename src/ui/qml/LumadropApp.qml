import QtQuick
import Lumadrop

// The app root: the accent backdrop, then the page of the current location.
Item {
    id: root

    // A press that no control takes removes the keyboard from a field.
    MouseArea {
        anchors.fill: parent
        onPressed: mouse => {
            root.forceActiveFocus()
            mouse.accepted = false
        }
    }

    AccentBackground {
        anchors.fill: parent
        accent: Theme.accent
        pageColor: Theme.pageBackground
        dark: Theme.dark
        Behavior on pageColor { ColorAnimation { duration: Theme.themeChangeMs } }
    }

    AppRouter {
        id: router
        objectName: "router"
    }

    Loader {
        id: page
        anchors.fill: parent
        focus: true
        sourceComponent: router.page === AppRouter.Shell ? shellPage : errorPage
    }

    // The loader builds these pages in this file's context, where the router's id resolves; the linter
    // cannot follow that, hence its marks below.
    Component {
        id: shellPage
        WinShell {
            initialIndex: router.settingsOpen ? 1 : 0 // qmllint disable unqualified
            focus: true
        }
    }

    Component {
        id: errorPage
        ErrorPage {
            objectName: "errorPage"
            location: router.location // qmllint disable unqualified
            onGoHome: router.go("/home") // qmllint disable unqualified
        }
    }
}
