import QtQuick
import QtTest
import Lumadrop

Item {
    id: root
    width: 1140
    height: 720

    SnackHost {
        id: host
        anchors.fill: parent
    }

    TestCase {
        name: "WinSnack"
        when: windowShown

        function plate() { return host.notice }

        function test_placementAndEntry() {
            WinSnack.show("Saved", 4000, "success")
            const p = plate()
            verify(p.visible)
            compare(p.width, 460)
            compare(p.x, (1140 - 460) / 2)
            compare(p.y + p.height, 720 - 116)
            tryCompare(p, "v", 1, 1000)
            WinSnack.show("Narrow", 4000, "info", 40, 300)
            compare(p.x, 300 + 24 + (1140 - 300 - 48 - 460) / 2)
            compare(p.y + p.height, 720 - 40)
        }

        function test_clickDismissesAfterTheExit() {
            WinSnack.show("Bye", 4000, "error")
            const p = plate()
            tryCompare(p, "v", 1, 1000)
            mouseClick(p)
            verify(WinSnack.leaving)
            tryCompare(WinSnack, "present", false, 1000)
            verify(!p.visible)
        }

        function test_reducedMotionShowsAtOnce() {
            Theme.reduceMotion = true
            WinSnack.show("Still", 4000)
            compare(plate().v, 1)
            WinSnack.clicked()
            compare(WinSnack.present, false)
            Theme.reduceMotion = false
        }
    }
}
