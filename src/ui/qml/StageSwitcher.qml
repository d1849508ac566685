import QtQuick
import Lumadrop

// Cross-fades the page's stages (any int keys, the page's LocalScreenController.Stage values): each child
// is drawn by the motion of entering (the current stage) or leaving (the one before); the others are hidden. Each runs on its own
// clock: the entering stage's goes from 0 to 1, the leaving stage's from 1 (fully shown) down to 0.
Item {
    id: switcher
    property int stage
    property int direction: 0
    property int current: stage
    // -1 while no stage is leaving.
    property int previous: -1
    property real enterT: 1
    property real leaveT: 0

    onStageChanged: {
        if (stage === current)
            return
        previous = current
        current = stage
        enterT = 0
        leaveT = 1
        motion.restart()
    }
    ParallelAnimation {
        id: motion
        NumberAnimation {
            target: switcher
            property: "enterT"
            from: 0
            to: 1
            duration: Theme.motion(StageSwitchMotion.durationMs)
        }
        NumberAnimation {
            target: switcher
            property: "leaveT"
            from: 1
            to: 0
            duration: Theme.motion(StageSwitchMotion.durationMs)
        }
        onFinished: switcher.previous = -1
    }

    function shown(name) { return name === current || (name === previous && leaveT > 0) }
    function opacityOf(name) {
        return name === current ? StageSwitchMotion.enterOpacity(enterT)
             : name === previous ? StageSwitchMotion.leaveOpacity(leaveT) : 0
    }
    function offsetOf(name) {
        return name === current ? StageSwitchMotion.enterOffset(enterT, direction)
             : name === previous ? StageSwitchMotion.leaveOffset(leaveT, direction) : Qt.point(0, 0)
    }
}
