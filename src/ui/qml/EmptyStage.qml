import QtQuick
import Lumadrop

// Send mode with nothing collected: the invitation, and the choice tray below it while open. Clicks on
// the texts pass through to the page's full-size control beneath.
Item {
    id: stage
    property bool trayOpen: false
    signal pickFiles
    signal pickFolder
    signal composeText

    Column {
        anchors.centerIn: parent
        width: Math.min(parent.width, 560)
        spacing: 0

        Column {
            id: titleBlock
            width: parent.width
            spacing: 10
            transform: Translate {
                y: stage.trayOpen ? -0.06 * titleBlock.height : 0
                Behavior on y { NumberAnimation { duration: Theme.motion(420); easing.type: Easing.OutCubic } }
            }
            ReadableText {
                objectName: "emptyTitle"
                width: parent.width
                text: Texts.s.wtTapAnywhere
                font.family: Theme.displayFont
                font.pixelSize: stage.width >= 720 ? 36 : 30
                font.weight: Font.Medium
                font.letterSpacing: -0.6
                color: Theme.brightText
            }
            ReadableText {
                width: parent.width
                text: Texts.s.wtTapAnywhereHint
                font.pixelSize: 14
                color: Theme.softText
            }
        }
        Item { width: 1; height: stage.trayOpen ? (stage.height < 460 ? 18 : 28) : 0 }
        ChoiceTray {
            anchors.horizontalCenter: parent.horizontalCenter
            open: stage.trayOpen
            onPickFiles: stage.pickFiles()
            onPickFolder: stage.pickFolder()
            onComposeText: stage.composeText()
        }
    }
}
