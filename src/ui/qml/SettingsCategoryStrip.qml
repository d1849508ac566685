pragma ComponentBehavior: Bound
import QtQuick
import Lumadrop

// The narrow layout's navigation: the five category titles, wrapping, the selected one highlighted.
Flow {
    id: strip
    property var screen
    property var titles: []
    spacing: 8

    Repeater {
        model: strip.titles
        delegate: WinPressable {
            id: pill
            required property string modelData
            required property int index
            width: caption.implicitWidth + 26
            height: 34
            radii: [17, 17, 17, 17]
            label: modelData
            selected: strip.screen.category === index
            onActivated: strip.screen.selectCategory(index)
            Rectangle {
                anchors.fill: parent
                radius: 17
                color: pill.selected ? Qt.rgba(Theme.accent.r, Theme.accent.g, Theme.accent.b, 0.18)
                                     : Qt.rgba(1, 1, 1, pill.hoveredLook ? 0.06 : 0.035)
                border.width: 1
                border.color: pill.selected ? Qt.rgba(Theme.accent.r, Theme.accent.g, Theme.accent.b, 0.4)
                                            : Qt.rgba(1, 1, 1, 0.07)
                Behavior on color { ColorAnimation { duration: Theme.motion(200) } }
            }
            Text {
                id: caption
                anchors.centerIn: parent
                text: pill.modelData
                font.family: Theme.textFont
                font.pixelSize: 13
                font.weight: pill.selected ? Font.DemiBold : Font.Normal
                color: pill.selected ? Theme.brightText : Theme.softText
            }
        }
    }
}
