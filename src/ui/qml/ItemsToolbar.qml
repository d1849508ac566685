import QtQuick
import Lumadrop

// "n items ready", what they are, the add button and the clear control.
Item {
    id: bar
    property string itemsReady
    property string detail
    property bool trayOpen: false
    property bool preparing: false
    signal toggleAdd
    signal clear
    implicitHeight: 44

    Row {
        anchors.left: parent.left
        anchors.right: controls.left
        anchors.rightMargin: 12
        anchors.verticalCenter: parent.verticalCenter
        spacing: 10
        Icon {
            anchors.verticalCenter: parent.verticalCenter
            kind: "stack"
            size: 20
            color: Theme.accentLight
        }
        ReadableText {
            id: ready
            objectName: "itemsReady"
            anchors.verticalCenter: parent.verticalCenter
            text: bar.itemsReady
            wrapMode: Text.NoWrap
            font.family: Theme.displayFont
            font.pixelSize: 17
            font.weight: Font.Medium
            color: Theme.brightText
        }
        ReadableText {
            anchors.verticalCenter: parent.verticalCenter
            width: Math.max(0, parent.width - ready.implicitWidth - 40)
            horizontalAlignment: Text.AlignLeft
            text: bar.detail
            textFormat: Text.PlainText
            wrapMode: Text.NoWrap
            elide: Text.ElideRight
            font.pixelSize: 13
            color: Theme.quietGrey
        }
    }
    Row {
        id: controls
        anchors.right: parent.right
        anchors.verticalCenter: parent.verticalCenter
        spacing: 10
        WinPressable {
            id: add
            objectName: "addButton"
            label: bar.trayOpen ? Texts.s.wtCloseAddOptions : Texts.s.wtAddMoreItems
            enabled: !bar.preparing
            implicitWidth: addRow.implicitWidth + 26
            implicitHeight: 34
            radii: [17, 17, 17, 17]
            onActivated: bar.toggleAdd()
            opacity: enabled ? 1 : 0.5
            Rectangle {
                anchors.fill: parent
                radius: height / 2
                color: Qt.rgba(Theme.accent.r, Theme.accent.g, Theme.accent.b, add.hoveredLook ? 0.24 : 0.15)
            }
            Row {
                id: addRow
                anchors.centerIn: parent
                spacing: 6
                Icon {
                    anchors.verticalCenter: parent.verticalCenter
                    kind: "plus"
                    size: 15
                    stroke: 2
                    color: Theme.accentLight
                    rotation: bar.trayOpen ? 45 : 0
                    Behavior on rotation { NumberAnimation { duration: Theme.motion(300); easing.type: Easing.OutCubic } }
                }
                Text {
                    anchors.verticalCenter: parent.verticalCenter
                    text: Texts.s.add
                    font.family: Theme.textFont
                    font.pixelSize: 13
                    font.weight: Font.DemiBold
                    color: Theme.accentLight
                }
            }
        }
        Rectangle {
            anchors.verticalCenter: parent.verticalCenter
            width: 1
            height: 20
            color: Theme.line
        }
        WinPressable {
            id: clearButton
            objectName: "clearButton"
            label: Texts.s.wtClearItems
            tip: label
            enabled: !bar.preparing
            width: 34
            height: 34
            radii: [17, 17, 17, 17]
            onActivated: bar.clear()
            opacity: enabled ? 1 : 0.5
            Rectangle {
                anchors.fill: parent
                radius: width / 2
                color: Qt.rgba(1, 1, 1, clearButton.hoveredLook ? 0.08 : 0.04)
            }
            Icon {
                anchors.centerIn: parent
                kind: "cross"
                size: 15
                color: Theme.softText
            }
        }
    }
}
