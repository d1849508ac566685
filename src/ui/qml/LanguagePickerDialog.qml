pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls as C
import Lumadrop

// "Select Language": a search over the languages' own names and codes; a click closes the dialog and
// then switches the language.
SettingsModalSurface {
    id: dialog
    property var screen
    signal chosen(string code)
    title: Texts.s.selectLanguage
    icon: "globe"
    dialogWidth: 400

    onOpened: {
        search.text = ""
        search.forceActiveFocus()
    }

    Rectangle {
        width: parent.width
        height: 40
        radius: 11
        color: Theme.field
        border.width: 1
        border.color: search.activeFocus ? Theme.accent : Qt.rgba(1, 1, 1, 0.1)
        Icon { x: 12; anchors.verticalCenter: parent.verticalCenter; kind: "search"; size: 16; color: Theme.quietGrey }
        TextInput {
            id: search
            objectName: "languageSearch"
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.leftMargin: 36
            anchors.rightMargin: 12
            anchors.verticalCenter: parent.verticalCenter
            font.family: Theme.textFont
            font.pixelSize: 14
            color: Theme.brightText
            clip: true
            Accessible.role: Accessible.EditableText
            Accessible.name: Texts.s.searchLanguages
            Text {
                anchors.fill: parent
                visible: search.text.length === 0
                text: Texts.s.searchLanguages
                font: search.font
                color: Theme.quietGrey
            }
        }
    }
    Item { width: 1; height: 6 }
    ListView {
        id: list
        width: parent.width
        height: Math.min(contentHeight, Math.max(120, (dialog.parent ? dialog.parent.height : 640) - 260), 380)
        clip: true
        model: dialog.visible && dialog.screen ? dialog.screen.languages(search.text) : []
        boundsBehavior: Flickable.StopAtBounds
        C.ScrollBar.vertical: C.ScrollBar {}
        delegate: WinPressable {
            id: entry
            required property var modelData
            width: list.width
            height: 40
            radii: [10, 10, 10, 10]
            label: modelData.name
            selected: modelData.code === dialog.screen.languageCode
            onActivated: {
                dialog.close()
                dialog.chosen(modelData.code)
            }
            Rectangle {
                anchors.fill: parent
                radius: 10
                color: entry.selected ? Qt.rgba(Theme.accent.r, Theme.accent.g, Theme.accent.b, 0.14)
                                      : entry.hoveredLook ? Qt.rgba(1, 1, 1, 0.04) : "transparent"
            }
            Text {
                x: 14
                anchors.verticalCenter: parent.verticalCenter
                text: entry.modelData.name
                font.family: Theme.textFont
                font.pixelSize: 14
                color: Theme.brightText
            }
            Icon {
                anchors.right: parent.right
                anchors.rightMargin: 14
                anchors.verticalCenter: parent.verticalCenter
                visible: entry.selected
                kind: "check"
                size: 16
                color: Theme.accent
            }
        }
    }
    ReadableText {
        width: parent.width
        height: 60
        verticalAlignment: Text.AlignVCenter
        visible: list.count === 0
        text: Texts.s.noResults
        font.pixelSize: 13
    }
}
