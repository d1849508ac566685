import QtQuick
import QtTest
import Lumadrop

Item {
    id: root
    width: 400
    height: 200

    WinPressable {
        id: pressable
        label: "Press me"
        width: 100
        height: 40
        property int count: 0
        onActivated: count++
    }
    WinPressable {
        id: other
        x: 120
        label: "Other"
        width: 100
        height: 40
    }

    TestCase {
        name: "WinPressable"
        when: windowShown

        function init() {
            pressable.count = 0
            pressable.enabled = true
        }

        function test_pointerKeyboardAndDisabled_data() {
            return [
                { tag: "click", act: () => mouseClick(pressable), count: 1 },
                { tag: "Enter", act: () => { pressable.forceActiveFocus(Qt.TabFocusReason); keyClick(Qt.Key_Return) }, count: 1 },
                { tag: "Space", act: () => { pressable.forceActiveFocus(Qt.TabFocusReason); keyClick(Qt.Key_Space) }, count: 1 },
                { tag: "disabled click", act: () => { pressable.enabled = false; mouseClick(pressable) }, count: 0 },
                { tag: "press dragged off", act: () => { mousePress(pressable); mouseMove(pressable, 300, 150); mouseRelease(pressable, 300, 150) }, count: 0 }
            ]
        }
        function test_pointerKeyboardAndDisabled(data) {
            data.act()
            compare(pressable.count, data.count)
        }

        function test_enterShowsThePressedLookBriefly() {
            pressable.forceActiveFocus(Qt.TabFocusReason)
            keyClick(Qt.Key_Return)
            verify(pressable.pressedLook)
            tryCompare(pressable, "pressedLook", false, 500)
        }

        function test_focusRingOnlyForKeyboardFocus() {
            other.forceActiveFocus(Qt.MouseFocusReason)
            verify(other.activeFocus && !other.focusedLook)
            pressable.forceActiveFocus(Qt.TabFocusReason)
            verify(pressable.focusedLook)
            keyClick(Qt.Key_Tab)
            verify(other.activeFocus && other.focusedLook)
            verify(!pressable.focusedLook)
        }

        function test_disablingClearsTheLooks() {
            mouseMove(pressable, 10, 10)
            mousePress(pressable, 10, 10)
            verify(pressable.hoveredLook && pressable.pressedLook)
            pressable.enabled = false
            verify(!pressable.hoveredLook && !pressable.pressedLook)
            mouseRelease(pressable, 10, 10)
            compare(pressable.count, 0)
        }
    }
}
