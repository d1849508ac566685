pragma ComponentBehavior: Bound
import QtQuick
import Lumadrop

// Radio choices; a click closes the dialog with the choice. choices: [{value, label}].
SettingsModalSurface {
    id: dialog
    property var choices: []
    property string current
    signal chosen(string value)

    Repeater {
        model: dialog.choices
        delegate: WinPressable {
            id: choice
            required property var modelData
            width: parent ? parent.width : 300
            height: 44
            label: modelData.label
            selected: modelData.value === dialog.current
            radii: [10, 10, 10, 10]
            onActivated: {
                dialog.close()
                dialog.chosen(modelData.value)
            }
            Rectangle {
                anchors.fill: parent
                radius: 10
                color: choice.selected ? Qt.rgba(Theme.accent.r, Theme.accent.g, Theme.accent.b, 0.14)
                                       : choice.hoveredLook ? Qt.rgba(1, 1, 1, 0.04) : "transparent"
            }
            Rectangle {
                x: 14
                anchors.verticalCenter: parent.verticalCenter
                width: 18
                height: 18
                radius: 9
                color: "transparent"
                border.width: 2
                border.color: choice.selected ? Theme.accent : Theme.quietGrey
                Rectangle {
                    anchors.centerIn: parent
                    visible: choice.selected
                    width: 8
                    height: 8
                    radius: 4
                    color: Theme.accent
                }
            }
            Text {
                x: 46
                anchors.verticalCenter: parent.verticalCenter
                text: choice.modelData.label
                font.family: Theme.textFont
                font.pixelSize: 14
                color: Theme.brightText
            }
        }
    }
}
