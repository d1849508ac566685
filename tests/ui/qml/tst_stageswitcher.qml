import QtQuick
import QtTest
import Lumadrop

Item {
    width: 400
    height: 300

    StageSwitcher {
        id: stages
        anchors.fill: parent
        stage: "empty"
    }

    TestCase {
        name: "StageSwitcher"
        when: windowShown

        // Samples the leaving stage through a whole change: fully shown at its start, never brighter
        // again, gone at the end and hidden for good after it.
        function test_leavingStageFadesOnItsOwnClock_data() {
            return [{ tag: "empty to deck", from: "empty", to: "deck" },
                    { tag: "deck to receive", from: "deck", to: "receive" },
                    { tag: "receive to empty", from: "receive", to: "empty" }]
        }
        function test_leavingStageFadesOnItsOwnClock(data) {
            stages.stage = data.from
            tryVerify(() => stages.previous === "", 2000)
            stages.stage = data.to
            compare(stages.opacityOf(data.from), 1, "the leaving stage is fully visible when the change starts")
            verify(stages.shown(data.from))
            let last = 1
            let seenFaded = false
            const samples = []
            while (stages.previous !== "") {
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
