import QtQuick
import QtTest
import Lumadrop

Item {
    width: 400
    height: 200

    WinSignatureButton { id: action; label: "Send" }
    IconButton { id: round; x: 200; label: "Refresh"; glyph: "refresh" }

    TestCase {
        name: "Density"
        when: windowShown

        function cleanup() { Theme.density = "Comfortable" }

        // The stored preference changes what the user presses, not only a theme property.
        function test_densityResizesPressableControls() {
            Theme.density = "Comfortable"
            const actionHeight = action.height
            compare(round.height, 40)
            Theme.density = "Compact"
            compare(action.height, actionHeight - 4)
            compare(round.width, 36)
            Theme.density = "Spacious"
            compare(action.height, actionHeight + 12)
            compare(round.height, 52)
        }
    }
}
