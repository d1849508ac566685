import QtQuick
import Lumadrop

// The notice itself: plate, tone disc and message; enters and leaves with its own times.
Item {
    id: notice
    property real v: 0
    height: Math.max(52, message.implicitHeight + 24)
    opacity: v
    transform: [
        Scale { origin.x: notice.width / 2; origin.y: notice.height / 2; xScale: 0.97 + 0.03 * notice.v; yScale: xScale },
        Translate { y: (1 - notice.v) * 14 }
    ]
    readonly property color toneColor: WinSnack.tone === "error" ? Theme.failureRed
                                      : WinSnack.tone === "success" ? Theme.accent : Theme.accentLight

    Accessible.role: Accessible.AlertMessage
    Accessible.name: WinSnack.message

    property int shownSerial: -1
    Connections {
        target: WinSnack
        function onNoticeChanged() {
            if (WinSnack.present && WinSnack.serial !== notice.shownSerial) {
                notice.shownSerial = WinSnack.serial
                notice.enter()
            }
            if (WinSnack.leaving && !exit.running) {
                entry.stop()
                exit.start()
            }
        }
    }
    function enter() {
        exit.stop()
        entry.stop()
        if (Theme.reduceMotion) {
            v = 1
            return
        }
        v = 0
        entry.start()
    }

    NumberAnimation { id: entry; target: notice; property: "v"; to: 1; duration: 240; easing.type: Easing.Bezier; easing.bezierCurve: [0.16, 1, 0.3, 1, 1, 1] }
    SequentialAnimation {
        id: exit
        NumberAnimation { target: notice; property: "v"; to: 0; duration: 150; easing.type: Easing.InCubic }
        ScriptAction { script: WinSnack.exitFinished(WinSnack.serial) }
    }

    SignatureShape {
        anchors.fill: parent
        radii: Theme.signatureRadius(18)
        color: Theme.noticePlate
        borderColor: Qt.rgba(1, 1, 1, 0.06)
        borderWidth: 1
    }
    Rectangle {
        id: disc
        x: 12
        anchors.verticalCenter: parent.verticalCenter
        width: 28; height: 28; radius: 14
        color: Qt.rgba(notice.toneColor.r, notice.toneColor.g, notice.toneColor.b, 0.16)
        Text {
            anchors.centerIn: parent
            text: WinSnack.tone === "error" ? "!" : WinSnack.tone === "success" ? "\u2713" : "i"
            color: notice.toneColor
            font.family: Theme.displayFont
            font.pixelSize: 16
            font.weight: Font.Bold
        }
    }
    Text {
        id: message
        anchors.left: disc.right
        anchors.leftMargin: 12
        anchors.right: parent.right
        anchors.rightMargin: 16
        anchors.verticalCenter: parent.verticalCenter
        text: WinSnack.message
        font.family: Theme.displayFont
        font.pixelSize: 13
        font.weight: Font.Medium
        lineHeight: 1.3
        maximumLineCount: 2
        elide: Text.ElideRight
        wrapMode: Text.Wrap
        color: Theme.brightText
    }
    MouseArea {
        anchors.fill: parent
        hoverEnabled: true
        onEntered: WinSnack.hoverEntered()
        onExited: WinSnack.hoverExited()
        onClicked: WinSnack.clicked()
    }
}
