import QtQuick
import Lumadrop

// Cross-fades the page's stages: each child names its stage in objectName and is drawn by the motion of
// entering (the current stage) or leaving (the one before); the others are hidden.
Item {
    id: switcher
    property string stage
    property int direction: 0
    property string current: stage
    property string previous: ""
    property real t: 1

    onStageChanged: {
        if (stage === current)
            return
        previous = current
        current = stage
        t = 0
        motion.restart()
    }
    NumberAnimation {
        id: motion
        target: switcher
        property: "t"
        from: 0
        to: 1
        duration: WinTheme.motion(440)
        onFinished: switcher.previous = ""
    }

    function shown(name) { return name === current || (name === previous && t < 1) }
    function opacityOf(name) {
        return name === current ? StageSwitchMotion.enterOpacity(t)
             : name === previous ? StageSwitchMotion.leaveOpacity(t) : 0
    }
    function offsetOf(name) {
        return name === current ? StageSwitchMotion.enterOffset(t, direction)
             : name === previous ? StageSwitchMotion.leaveOffset(t, direction) : Qt.point(0, 0)
    }
}
