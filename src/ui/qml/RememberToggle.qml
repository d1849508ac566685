import QtQuick
import Lumadrop

// "Remember this device" (or another choice given as label): a check box that reports itself as a toggle with
// its state.
WinPressable {
    id: toggle
    property bool on: false
    label: Texts.s.wtRememberDevice
    checkable: true
    checked: on
    implicitWidth: box.width + 10 + caption.implicitWidth
    implicitHeight: 26
    radii: [6, 6, 6, 6]
    Accessible.role: Accessible.CheckBox
    Accessible.checkable: true
    Accessible.checked: on

    Rectangle {
        id: box
        anchors.verticalCenter: parent.verticalCenter
        width: 18
        height: 18
        radius: 5
        color: toggle.on ? Theme.accent : "transparent"
        border.width: toggle.on ? 0 : 1.4
        border.color: toggle.hoveredLook ? Theme.softText : Theme.quietGrey
        Icon {
            anchors.centerIn: parent
            visible: toggle.on
            kind: "check"
            size: 14
            stroke: 2.2
            color: Theme.onAccent
        }
    }
    Text {
        id: caption
        anchors.left: box.right
        anchors.leftMargin: 10
        anchors.verticalCenter: parent.verticalCenter
        text: toggle.label
        font.family: Theme.textFont
        font.pixelSize: 12
        font.weight: Font.DemiBold
        color: toggle.hoveredLook ? Theme.brightText : Theme.softText
    }
}
