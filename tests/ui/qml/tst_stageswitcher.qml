import QtQuick
import QtTest
import Lumadrop

Item {
    width: 400
    height: 300

    StageSwitcher {
        id: stages
        anchors.fill: parent
        stage: 0
    }

    TestCase {
        name: "StageSwitcher"
        when: windowShown

        // Samples the leaving stage through a whole change: fully shown at its start, never brighter
        // again, gone at the end and hidden for good after it.
        function test_leavingStageFadesOnItsOwnClock_data() {
            return [{ tag: "empty to deck", from: LocalScreenController.EmptyStage, to: LocalScreenController.DeckStage },
                    { tag: "deck to receive", from: LocalScreenController.DeckStage, to: LocalScreenController.ReceiveStage },
                    { tag: "receive to empty", from: LocalScreenController.ReceiveStage, to: LocalScreenController.EmptyStage }]
        }
        function test_leavingStageFadesOnItsOwnClock(data) {
            stages.stage = data.from
            tryVerify(() => stages.previous === -1, 2000)
            stages.stage = data.to
            compare(stages.opacityOf(data.from), 1, "the leaving stage is fully visible when the change starts")
            verify(stages.shown(data.from))
            let last = 1
            let seenFaded = false
            const samples = []
            while (stages.previous !== -1) {
                wait(10)
                const opacity = stages.shown(data.from) ? stages.opacityOf(data.from) : 0
                samples.push(opacity.toFixed(2))
                verify(opacity <= last + 1e-9, "the leaving stage came back: " + samples.join(" "))
                last = opacity
                if (opacity === 0)
                    seenFaded = true
            }
            verify(seenFaded || last === 0)
            verify(!stages.shown(data.from))
            compare(stages.opacityOf(data.from), 0)
            compare(stages.opacityOf(data.to), 1)
        }
    }
}
