pragma ComponentBehavior: Bound
import QtQuick
import Lumadrop

// Thin edges and corners that hand resizing to the window manager.
Item {
    id: frame
    property WindowControls controls
    readonly property int edge: 5

    Repeater {
        // Qt.Edges: 1 top, 2 left, 4 right, 8 bottom.
        model: [
            { e: 1, x: 1, y: 0, w: -2, h: 0, cursor: Qt.SizeVerCursor },
            { e: 8, x: 1, y: 2, w: -2, h: 0, cursor: Qt.SizeVerCursor },
            { e: 2, x: 0, y: 1, w: 0, h: -2, cursor: Qt.SizeHorCursor },
            { e: 4, x: 2, y: 1, w: 0, h: -2, cursor: Qt.SizeHorCursor },
            { e: 3, x: 0, y: 0, w: 0, h: 0, cursor: Qt.SizeFDiagCursor },
            { e: 5, x: 2, y: 0, w: 0, h: 0, cursor: Qt.SizeBDiagCursor },
            { e: 10, x: 0, y: 2, w: 0, h: 0, cursor: Qt.SizeBDiagCursor },
            { e: 12, x: 2, y: 2, w: 0, h: 0, cursor: Qt.SizeFDiagCursor }
        ]
        MouseArea {
            required property var modelData
            // x and y: 0 start, 1 after the corner, 2 at the far edge; w and h: 0 one edge thick, -2 the span.
            x: modelData.x === 0 ? 0 : modelData.x === 1 ? frame.edge : frame.width - frame.edge
            y: modelData.y === 0 ? 0 : modelData.y === 1 ? frame.edge : frame.height - frame.edge
            width: modelData.w === 0 ? frame.edge : frame.width - 2 * frame.edge
            height: modelData.h === 0 ? frame.edge : frame.height - 2 * frame.edge
            cursorShape: modelData.cursor
            onPressed: frame.controls.startResize(modelData.e)
        }
    }
}
