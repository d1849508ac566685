import QtQuick
import QtTest
import Lumadrop

Item {
    width: 600
    height: 200

    WinTransferModeDock {
        id: dock
        property var requests: []
        onModeRequested: newMode => { requests.push(newMode); mode = newMode }
    }

    TestCase {
        name: "WinTransferModeDock"
        when: windowShown

        function findChildNamed(item, name) {
            for (let i = 0; i < item.children.length; ++i) {
                const child = item.children[i]
                if (child.objectName === name)
                    return child
                const found = findChildNamed(child, name)
                if (found)
                    return found
            }
            return null
        }

        function test_buttonsAskForTheirModeEvenWhenCurrent() {
            const send = findChildNamed(dock, "sendMode")
            const receive = findChildNamed(dock, "receiveMode")
            verify(send.selected && !receive.selected)
            mouseClick(receive)
            mouseClick(receive)
            mouseClick(send)
            compare(dock.requests, [LocalScreenController.ReceiveMode, LocalScreenController.ReceiveMode,
                                    LocalScreenController.SendMode])
            verify(send.selected && !receive.selected)
            compare(send.Accessible.name, "Send")
        }
    }
}
