import QtQuick
import QtTest
import Lumadrop.State 1.0

TestCase {
    name: "AppState"

    SignalSpy {
        id: selectionChanges
        target: WinSelectionNotifier
        signalName: "changed"
    }

    function test_recordAndItsChange() {
        compare(WinSelectionNotifier.state.isEmpty, true)
        publisher.addText("from the other side")
        compare(selectionChanges.count, 1)
        compare(WinSelectionNotifier.state.isEmpty, false)
        compare(WinSelectionNotifier.state.itemCount, 1)
        compare(WinSelectionNotifier.state.texts.length, 1)
        compare(WinSelectionNotifier.state.texts[0].text, "from the other side")
    }

    function test_enumerationsByTheirKeys() {
        // Keys are numbers here, not undefined (which would compare equal to anything undefined).
        compare(ThemeMode.Light, 0)
        compare(ThemeMode.Dark, 1)
        compare(WinReceivePhase.PendingRequest, 1)
        compare(ThemeModeNotifier.state, ThemeMode.Dark)
        publisher.storeThemeMode("light")
        compare(ThemeModeNotifier.state, ThemeMode.Light)
        compare(WinReceiveNotifier.state.phase, WinReceivePhase.Idle)
        verify(WinReceiveNotifier.state.phase !== undefined)
        compare(WinReceiveNotifier.state.hasRequest, false)
    }

    function test_listsAndRecordsOfOtherHolders() {
        compare(DeviceSendListModel.count, 0)
        compare(DiscoveredDevicesState.state.loading, true)
        compare(DiscoveredDevicesState.state.devices.length, 0)
        compare(WinTrustedDevicesNotifier.state.count, 0)
        compare(WinAutoAcceptNotifier.state, false)
        compare(GeneralPrefsNotifier.state.fileSizeWarningBytes, 524288000)
    }
}
