import QtQuick
import Lumadrop

// "Files", "Folder", "Text": what to add. Unfolds with a size animation while open.
Item {
    id: tray
    property bool open: false
    signal pickFiles
    signal pickFolder
    signal composeText

    implicitWidth: row.implicitWidth
    implicitHeight: open ? row.implicitHeight : 0
    clip: true
    visible: implicitHeight > 0
    Behavior on implicitHeight { NumberAnimation { duration: Theme.motion(420); easing.type: Easing.OutCubic } }

    Row {
        id: row
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.bottom: parent.bottom
        spacing: 10
        opacity: tray.open ? 1 : 0
        Behavior on opacity { NumberAnimation { duration: Theme.motion(300) } }
        ChoiceButton {
            objectName: "choiceFiles"
            glyph: "files"
            label: Texts.s.files
            enabled: tray.open
            onActivated: tray.pickFiles()
        }
        ChoiceButton {
            objectName: "choiceFolder"
            glyph: "folder"
            label: Texts.s.folder
            enabled: tray.open
            onActivated: tray.pickFolder()
        }
        ChoiceButton {
            objectName: "choiceText"
            glyph: "text"
            label: Texts.s.text
            enabled: tray.open
            onActivated: tray.composeText()
        }
    }
}
