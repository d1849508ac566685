import QtQuick
import Lumadrop

// A text action at the right end of the batch footer.
WinPressable {
    id: action
    property color textColor: Theme.brightText
    implicitWidth: caption.implicitWidth + 24
    implicitHeight: 34
    radii: [17, 17, 17, 17]
    Rectangle {
        anchors.fill: parent
        radius: height / 2
        color: action.hoveredLook ? Qt.rgba(1, 1, 1, 0.07) : "transparent"
    }
    Text {
        id: caption
        anchors.centerIn: parent
        text: action.label
        font.family: Theme.textFont
        font.pixelSize: 13
        font.weight: Font.DemiBold
        color: action.textColor
    }
}
