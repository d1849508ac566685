import QtQuick
import QtTest
import Lumadrop

Item {
    width: 400
    height: 200

    WinSignatureButton { id: action; label: "Send" }
    WinIconButton { id: round; x: 200; label: "Refresh"; glyph: "refresh" }

    TestCase {
        name: "Density"
        when: windowShown

        function cleanup() { WinTheme.density = "Comfortable" }

        // The stored preference changes what the user presses, not only a theme property.
        function test_densityResizesPressableControls() {
            WinTheme.density = "Comfortable"
            const actionHeight = action.height
            compare(round.height, 40)
            WinTheme.density = "Compact"
            compare(action.height, actionHeight - 4)
            compare(round.width, 36)
            WinTheme.density = "Spacious"
            compare(action.height, actionHeight + 12)
            compare(round.height, 52)
        }
    }
}
