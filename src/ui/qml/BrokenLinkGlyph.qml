import QtQuick

// Two chain links pulled apart, 36 across.
Item {
    id: glyph
    property color color
    width: 36
    height: 36

    Rectangle {
        x: 2; y: 10; width: 15; height: 10; radius: 5
        rotation: -35
        color: "transparent"
        border.color: glyph.color
        border.width: 2
    }
    Rectangle {
        x: 19; y: 16; width: 15; height: 10; radius: 5
        rotation: -35
        color: "transparent"
        border.color: glyph.color
        border.width: 2
    }
    Rectangle { x: 15; y: 4; width: 2; height: 6; color: glyph.color; rotation: -20 }
    Rectangle { x: 21; y: 27; width: 2; height: 6; color: glyph.color; rotation: -20 }
}
