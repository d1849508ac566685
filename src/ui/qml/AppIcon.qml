import QtQuick
import Lumadrop

// The application's mark: an accent drop with a downward arrow, 24 across.
Item {
    width: 24
    height: 24
    Accessible.role: Accessible.Graphic
    Accessible.name: "Lumadrop"

    SignatureShape {
        anchors.fill: parent
        radii: [6, 11, 10, 7]
        color: Theme.accent
    }
    Glyph {
        anchors.centerIn: parent
        kind: "down"
        color: Theme.onAccent
        scale: 0.75
    }
}
