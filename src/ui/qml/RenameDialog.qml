import QtQuick
import Lumadrop

// "Rename Device": a field of at most 15 characters filled with the current name, a random name, and
// Cancel / Save. Enter or Save closes with the field's text.
SettingsModalSurface {
    id: dialog
    property var screen
    signal renamed(string name)
    title: Texts.s.renameDevice
    subtitle: "Nearby devices will see this name."
    dialogWidth: 410
    hasFooter: true

    onOpened: {
        field.text = screen.deviceName
        field.forceActiveFocus()
        field.selectAll()
    }
    function finish() {
        const text = field.text
        dialog.close()
        dialog.renamed(text)
    }

    Rectangle {
        width: parent.width
        height: 46
        radius: 12
        color: Theme.field
        border.width: 1
        border.color: field.activeFocus ? Theme.accent : Qt.rgba(1, 1, 1, 0.1)
        TextInput {
            id: field
            objectName: "renameField"
            anchors.left: parent.left
            anchors.right: counter.left
            anchors.leftMargin: 14
            anchors.rightMargin: 10
            anchors.verticalCenter: parent.verticalCenter
            font.family: Theme.textFont
            font.pixelSize: 15
            color: Theme.brightText
            selectionColor: Theme.accent
            selectedTextColor: Theme.onAccent
            clip: true
            // The limit counts user-perceived characters, which the field's own limit does not.
            onTextEdited: {
                const clamped = dialog.screen.clampName(text)
                if (clamped !== text)
                    text = clamped
            }
            Keys.onReturnPressed: dialog.finish()
            Keys.onEnterPressed: dialog.finish()
            Accessible.role: Accessible.EditableText
            Accessible.name: Texts.s.deviceName
            Text {
                anchors.fill: parent
                visible: field.text.length === 0
                text: "e.g. SWIFT-TIGER"
                font: field.font
                color: Theme.quietGrey
            }
        }
        Text {
            id: counter
            anchors.right: parent.right
            anchors.rightMargin: 14
            anchors.verticalCenter: parent.verticalCenter
            text: dialog.screen ? dialog.screen.clampName(field.text).length + "/15" : ""
            font.family: Theme.monoFont
            font.pixelSize: 11
            color: Theme.quietGrey
        }
    }
    WinPressable {
        id: randomButton
        objectName: "randomName"
        width: randomRow.implicitWidth + 8
        height: 34
        label: Texts.s.randomName
        onActivated: field.text = dialog.screen.randomName()
        Row {
            id: randomRow
            anchors.verticalCenter: parent.verticalCenter
            x: 4
            spacing: 6
            Icon { kind: "shuffle"; size: 15; color: Theme.accentLight; anchors.verticalCenter: parent.verticalCenter }
            Text {
                anchors.verticalCenter: parent.verticalCenter
                text: Texts.s.randomName
                font.family: Theme.textFont
                font.pixelSize: 13
                font.weight: Font.Medium
                color: randomButton.hoveredLook ? Theme.brightText : Theme.accentLight
            }
        }
    }

    footer: [
        SettingsSmallButton {
            objectName: "renameCancel"
            label: Texts.s.cancel
            onActivated: dialog.close()
        },
        WinSignatureButton {
            objectName: "renameSave"
            label: Texts.s.save
            onActivated: dialog.finish()
        }
    ]
}
