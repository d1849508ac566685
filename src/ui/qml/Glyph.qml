pragma ComponentBehavior: Bound
import QtQuick
import Lumadrop

// Line glyphs drawn from rectangles, 1 wide in a 12 square (16 for the arrows and the gear).
Item {
    id: glyph
    property string kind
    property color color: Theme.softText
    width: 16
    height: 16

    // minimize: one line 10 long
    Rectangle {
        visible: glyph.kind === "minimize"
        anchors.centerIn: parent
        width: 10; height: 1
        color: glyph.color
        antialiasing: true
    }
    // maximize: a 10 square, corner radius 1
    Rectangle {
        visible: glyph.kind === "maximize"
        anchors.centerIn: parent
        width: 10; height: 10; radius: 1
        color: "transparent"
        border.width: 1
        border.color: glyph.color
    }
    // restore: two 8 squares, the lower-left one covering the other
    Item {
        visible: glyph.kind === "restore"
        anchors.centerIn: parent
        width: 12; height: 12
        Rectangle { x: 3; y: 1; width: 8; height: 8; radius: 1; color: "transparent"; border.width: 1; border.color: glyph.color }
        Rectangle { x: 1; y: 3; width: 8; height: 8; radius: 1; color: Theme.titleBar; border.width: 1; border.color: glyph.color }
    }
    // close: two crossed lines 12 long
    Repeater {
        model: glyph.kind === "close" ? [45, -45] : []
        Rectangle {
            required property int modelData
            anchors.centerIn: parent
            width: 12; height: 1
            rotation: modelData
            color: glyph.color
            antialiasing: true
        }
    }
    // back: an arrow pointing left
    Item {
        visible: glyph.kind === "back"
        anchors.fill: parent
        Rectangle { x: 2; y: 7.5; width: 12; height: 1.4; color: glyph.color; antialiasing: true }
        Rectangle { x: 2; y: 7.3; width: 6; height: 1.4; rotation: -45; transformOrigin: Item.Left; color: glyph.color; antialiasing: true }
        Rectangle { x: 2; y: 7.3; width: 6; height: 1.4; rotation: 45; transformOrigin: Item.Left; color: glyph.color; antialiasing: true }
    }
    // arrows up (send) and down (receive)
    Item {
        visible: glyph.kind === "up" || glyph.kind === "down"
        anchors.fill: parent
        rotation: glyph.kind === "down" ? 180 : 0
        Rectangle { x: 7.3; y: 2; width: 1.4; height: 12; color: glyph.color; antialiasing: true }
        Rectangle { x: 8; y: 1.3; width: 6; height: 1.4; rotation: 45; transformOrigin: Item.Left; color: glyph.color; antialiasing: true }
        Rectangle { x: 8; y: 1.3; width: 6; height: 1.4; rotation: 135; transformOrigin: Item.Left; color: glyph.color; antialiasing: true }
    }
    // settings: a ring with a dot
    Rectangle {
        visible: glyph.kind === "settings"
        anchors.centerIn: parent
        width: 14; height: 14; radius: 7
        color: "transparent"
        border.width: 1.5
        border.color: glyph.color
        Rectangle { anchors.centerIn: parent; width: 5; height: 5; radius: 2.5; color: glyph.color }
    }
}
