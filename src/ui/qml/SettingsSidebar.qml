pragma ComponentBehavior: Bound
import QtQuick
import Lumadrop

// The wide layout's navigation: the app and this device's name, the five categories with a highlight
// that slides to the selected one, and the footer with the version.
Rectangle {
    id: sidebar
    property var screen
    property var titles: []
    property var icons: []
    color: Qt.rgba(0x09 / 255, 0x0E / 255, 0x1C / 255, 0.72)

    Rectangle {
        anchors.right: parent.right
        width: 1
        height: parent.height
        color: Qt.rgba(1, 1, 1, 0.06)
    }
    Row {
        x: 22
        y: 26
        spacing: 12
        AppIcon {
            anchors.verticalCenter: parent.verticalCenter
            scale: 1.4
        }
        Column {
            anchors.verticalCenter: parent.verticalCenter
            spacing: 2
            ReadableText {
                horizontalAlignment: Text.AlignLeft
                text: "Lumadrop"
                font.family: Theme.displayFont
                font.pixelSize: 16
                font.weight: Font.DemiBold
                color: Theme.brightText
            }
            ReadableText {
                objectName: "sidebarDeviceName"
                width: 150
                horizontalAlignment: Text.AlignLeft
                wrapMode: Text.NoWrap
                elide: Text.ElideRight
                textFormat: Text.PlainText
                text: sidebar.screen.deviceNameShown
                font.pixelSize: 12
                color: Theme.quietGrey
            }
        }
    }
    Item {
        id: entries
        x: 12
        y: 96
        width: parent.width - 24
        height: 5 * 44

        Rectangle {
            id: highlight
            width: parent.width
            height: 40
            radius: 12
            y: sidebar.screen.category * 44
            color: Qt.rgba(Theme.accent.r, Theme.accent.g, Theme.accent.b, 0.16)
            border.width: 1
            border.color: Qt.rgba(Theme.accent.r, Theme.accent.g, Theme.accent.b, 0.28)
            Behavior on y { NumberAnimation { duration: Theme.motion(320); easing.type: Easing.OutCubic } }
        }
        Repeater {
            model: sidebar.titles
            delegate: WinPressable {
                id: entry
                required property string modelData
                required property int index
                y: index * 44
                width: entries.width
                height: 40
                radii: [12, 12, 12, 12]
                label: modelData
                selected: sidebar.screen.category === index
                onActivated: sidebar.screen.selectCategory(index)
                Rectangle {
                    anchors.fill: parent
                    radius: 12
                    visible: !entry.selected && entry.hoveredLook
                    color: Qt.rgba(1, 1, 1, 0.035)
                }
                Icon {
                    x: 14
                    anchors.verticalCenter: parent.verticalCenter
                    kind: sidebar.icons[entry.index]
                    size: 17
                    color: entry.selected ? Theme.accentLight : Theme.softText
                }
                Text {
                    x: 44
                    width: parent.width - 52
                    anchors.verticalCenter: parent.verticalCenter
                    text: entry.modelData
                    // A long title ("Datenschutz & Sicherheit") takes a second line rather than an ellipsis.
                    wrapMode: Text.Wrap
                    maximumLineCount: 2
                    lineHeight: 0.95
                    elide: Text.ElideRight
                    font.family: Theme.textFont
                    font.pixelSize: 14
                    font.weight: entry.selected ? Font.DemiBold : Font.Normal
                    color: entry.selected ? Theme.brightText : Theme.softText
                }
            }
        }
    }
    ReadableText {
        objectName: "settingsFooter"
        x: 22
        anchors.bottom: parent.bottom
        anchors.bottomMargin: 20
        width: parent.width - 44
        horizontalAlignment: Text.AlignLeft
        text: sidebar.screen.footerText
        font.pixelSize: 11
        color: Theme.quietGrey
    }
}
