import QtQuick
import Lumadrop

// The batch footer: icon, main and second line, the actions, and behind them the countdown or progress
// fill. footer is the page controller's footer map.
Item {
    id: bar
    property var footer: ({})
    property bool animate: true
    signal stop
    signal retry
    signal done

    readonly property color tone: Theme.roleColor(footer.colour || "accent")
    readonly property bool finished: footer.key === "done"

    implicitWidth: 440
    implicitHeight: Math.max(50, content.implicitHeight + 16)

    SignatureShape {
        id: plate
        anchors.fill: parent
        radii: [bar.height / 2, bar.height / 2, bar.height / 2, bar.height / 2]
        color: Qt.rgba(Theme.surface.r, Theme.surface.g, Theme.surface.b, 0.94)
    }
    Item {
        anchors.fill: parent
        clip: true
        layer.enabled: true
        CountdownFill {
            anchors.fill: parent
            visible: bar.footer.fill === "countdown"
            color: Qt.rgba(Theme.accent.r, Theme.accent.g, Theme.accent.b, 0.17)
            cornerRadius: bar.height / 2
            value: bar.footer.fill === "countdown" ? bar.footer.fillValue : 0
            Behavior on value { NumberAnimation { duration: Theme.motion(1000) } }
            // Still at a quarter under reduced motion; the wave is periodic in phase. Set once, not bound:
            // the animation below drives it.
            Component.onCompleted: phase = 0.25
            NumberAnimation on phase {
                from: 0.25; to: 1.25; duration: 7200
                loops: Animation.Infinite
                running: bar.animate && bar.footer.fill === "countdown" && !Theme.reduceMotion
            }
        }
        Rectangle {
            visible: bar.footer.fill === "progress"
            height: parent.height
            width: parent.width * (bar.footer.fill === "progress" ? bar.footer.fillValue : 0)
            radius: height / 2
            color: Qt.rgba(Theme.accent.r, Theme.accent.g, Theme.accent.b, 0.15)
            Behavior on width { NumberAnimation { duration: Theme.motion(260) } }
        }
    }
    WinLivingOutline {
        anchors.fill: parent
        color: bar.tone
        // Steps a few times a second on its own timer (WinLivingOutline::kStepMs), not on every frame.
        running: bar.animate && !Theme.reduceMotion
    }
    Row {
        id: content
        anchors.left: parent.left
        anchors.leftMargin: 20
        anchors.right: actions.left
        anchors.rightMargin: 10
        anchors.verticalCenter: parent.verticalCenter
        spacing: 12
        Icon {
            anchors.verticalCenter: parent.verticalCenter
            kind: bar.footer.icon || ""
            size: 19
            color: bar.tone
        }
        Column {
            anchors.verticalCenter: parent.verticalCenter
            width: parent.width - 31
            ReadableText {
                objectName: "footerMain"
                width: parent.width
                horizontalAlignment: Text.AlignLeft
                wrapMode: Text.NoWrap
                elide: Text.ElideRight
                text: bar.footer.main || ""
                textFormat: Text.PlainText
                font.family: Theme.figuresFont
                font.pixelSize: 14
                font.weight: Font.DemiBold
                color: bar.finished ? bar.tone : Theme.brightText
            }
            ReadableText {
                width: parent.width
                visible: text.length > 0
                horizontalAlignment: Text.AlignLeft
                wrapMode: Text.NoWrap
                elide: Text.ElideRight
                text: bar.footer.second || ""
                font.family: Theme.figuresFont
                font.pixelSize: 12
                color: Theme.softText
            }
        }
    }
    Row {
        id: actions
        anchors.right: parent.right
        anchors.rightMargin: 10
        anchors.verticalCenter: parent.verticalCenter
        spacing: 6
        IconButton {
            objectName: "stopSendingButton"
            visible: bar.footer.showStop === true
            width: 36
            height: 36
            glyph: "close"
            label: Texts.s.wtStopSending
            onActivated: bar.stop()
        }
        FooterAction {
            objectName: "retryFailedButton"
            visible: bar.footer.showRetry === true
            label: Texts.s.wtRetryFailed
            textColor: Theme.accentLight
            onActivated: bar.retry()
        }
        Rectangle {
            visible: bar.footer.showRetry === true
            anchors.verticalCenter: parent.verticalCenter
            width: 1
            height: 18
            color: Theme.line
        }
        FooterAction {
            objectName: "finishBatchButton"
            visible: bar.footer.showDone === true
            label: Texts.s.done
            textColor: bar.footer.colour === "success" ? Theme.successGreen : Theme.brightText
            onActivated: bar.done()
        }
    }
}
