import QtQuick
import QtQuick.Controls as C
import Lumadrop

// One nearby device: its avatar inside a selection ring, its batch ring and badge, name and status.
// entry is one row (DeviceOrbRow) of the page controller's orb model.
WinPressable {
    id: orb
    property var entry: ({})
    readonly property bool inBatch: entry.inBatch === true
    readonly property bool chosen: entry.selected === true
    readonly property string phase: entry.phase || ""
    readonly property bool finalPhase: phase === "sent" || phase === "failed" || phase === "cancelled"
    readonly property color statusColor: Theme.roleColor(entry.statusColour || "quiet")
    readonly property color deviceColor: Theme.deviceColor(entry.color || 0)

    width: 116
    height: 138
    label: entry.accessibleName || ""
    selected: !inBatch && chosen
    radii: [20, 20, 20, 20]
    Accessible.role: Accessible.Button
    Accessible.selectable: !inBatch
    focusPolicy: Qt.StrongFocus

    Item {
        id: circle
        anchors.horizontalCenter: parent.horizontalCenter
        // The compact device area is 118 high: the orb then starts at its top.
        y: orb.height < 130 ? 0 : 8
        width: 76
        height: 76
        scale: orb.pressedLook && orb.entry.tappable ? 0.97 : (orb.hoveredLook && orb.entry.tappable ? 1.03 : 1)
        Behavior on scale { NumberAnimation { duration: Theme.motion(380); easing.type: Easing.OutCubic } }

        // The selection ring (none during a batch).
        Rectangle {
            anchors.fill: parent
            radius: width / 2
            visible: !orb.inBatch
            color: orb.chosen ? Qt.rgba(Theme.accent.r, Theme.accent.g, Theme.accent.b, 0.08) : "transparent"
            border.width: orb.chosen ? 2.5 : 1
            border.color: orb.chosen ? Theme.accent
                                     : orb.hoveredLook && orb.entry.tappable ? Qt.rgba(Theme.accentLight.r, Theme.accentLight.g, Theme.accentLight.b, 0.35)
                                                       : Theme.line
        }
        ProgressRing {
            anchors.fill: parent
            visible: orb.inBatch
            lineWidth: 3.2
            color: orb.finalPhase ? orb.statusColor : Theme.accent
            track: orb.phase === "sending" ? Theme.line : "transparent"
            value: orb.finalPhase ? 1 : (orb.entry.progress || 0)
            spinning: orb.phase === "preparing" || orb.phase === "waiting"
        }
        Rectangle {
            anchors.centerIn: parent
            readonly property real inset: orb.inBatch ? 5 : (orb.chosen ? 4 : 3)
            width: parent.width - 2 * inset - (orb.chosen ? 5 : 2)
            height: width
            radius: width / 2
            color: Qt.rgba(orb.deviceColor.r, orb.deviceColor.g, orb.deviceColor.b, 0.2)
            Text {
                anchors.centerIn: parent
                text: orb.entry.initials || ""
                textFormat: Text.PlainText
                font.family: Theme.displayFont
                font.pixelSize: 20
                font.weight: Font.DemiBold
                color: Theme.brightText
            }
        }
        // The badge: an availability dot, or a 22 disc with a check or a cross.
        Rectangle {
            readonly property bool big: orb.inBatch || orb.chosen
            readonly property bool invisible: orb.inBatch && !orb.finalPhase
            visible: !invisible
            width: big ? 22 + 6 : 11 + 6
            height: width
            radius: width / 2
            x: parent.width - width * (big ? 0.78 : 0.85)
            y: parent.height - height * (big ? 0.78 : 0.85)
            color: Theme.pageInk
            Rectangle {
                anchors.centerIn: parent
                width: parent.width - 6
                height: width
                radius: width / 2
                color: orb.finalPhase ? orb.statusColor : orb.chosen ? Theme.accent : Theme.successGreen
                Icon {
                    anchors.centerIn: parent
                    visible: orb.chosen || orb.finalPhase
                    kind: orb.chosen || orb.phase === "sent" ? "check" : "cross"
                    size: 12
                    stroke: 2
                    color: "white"
                }
            }
        }
    }
    Text {
        id: nameText
        anchors.top: circle.bottom
        anchors.topMargin: orb.height < 130 ? 6 : 10
        width: parent.width - 8
        anchors.horizontalCenter: parent.horizontalCenter
        horizontalAlignment: Text.AlignHCenter
        text: orb.entry.name || ""
        textFormat: Text.PlainText
        elide: Text.ElideRight
        font.family: Theme.textFont
        font.pixelSize: 13
        font.weight: Font.DemiBold
        color: orb.chosen || orb.inBatch ? Theme.brightText : Theme.softText
    }
    Text {
        id: statusText
        anchors.top: nameText.bottom
        anchors.topMargin: 3
        width: parent.width - 8
        anchors.horizontalCenter: parent.horizontalCenter
        horizontalAlignment: Text.AlignHCenter
        text: orb.entry.status || ""
        textFormat: Text.PlainText
        elide: Text.ElideRight
        font.family: Theme.figuresFont
        font.pixelSize: 12
        font.weight: orb.inBatch ? Font.Medium : Font.Normal
        color: orb.inBatch ? orb.statusColor : Theme.quietGrey

        HoverHandler { id: statusHover }
        C.ToolTip.visible: statusHover.hovered && (orb.entry.failureText || "").length > 0
        C.ToolTip.text: orb.entry.failureText || ""
        C.ToolTip.delay: 300
    }
}
