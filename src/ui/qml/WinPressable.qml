import QtQuick
import QtQuick.Controls as C
import QtQuick.Templates as T
import Lumadrop

// The base of every custom control. Pointer taps, Enter/Space and the accessibility press all end in
// `activated`; the children draw from hoveredLook, focusedLook and pressedLook.
T.AbstractButton {
    id: control

    signal activated

    property string label
    property string tip
    property var radii: [0, 0, 0, 0]
    property bool isButton: true
    property bool selected: false
    property bool keyPressed: false

    readonly property bool hoveredLook: enabled && hovered
    readonly property bool focusedLook: enabled && visualFocus
    readonly property bool pressedLook: enabled && (pressed || keyPressed)

    focusPolicy: enabled ? Qt.StrongFocus : Qt.NoFocus
    hoverEnabled: true
    padding: 0

    onClicked: activated()
    Keys.onReturnPressed: activateFromKey()
    Keys.onEnterPressed: activateFromKey()

    function activateFromKey() {
        if (!enabled)
            return
        keyPressed = true
        keyPressTimer.restart()
        activated()
    }

    Timer {
        id: keyPressTimer
        interval: 90
        onTriggered: control.keyPressed = false
    }

    HoverHandler {
        cursorShape: control.enabled ? Qt.PointingHandCursor : Qt.ArrowCursor
    }

    C.ToolTip.visible: tip.length > 0 && hoveredLook
    C.ToolTip.delay: 600
    C.ToolTip.text: tip

    Accessible.role: isButton ? Accessible.Button : Accessible.Pane
    Accessible.name: label
    Accessible.focusable: true
    Accessible.selectable: selected
    Accessible.selected: selected
    Accessible.onPressAction: if (enabled) activated()

    // The focus ring, over the content and never in the pointer's way.
    SignatureShape {
        anchors.fill: parent
        z: 100
        visible: control.focusedLook
        borderColor: Theme.accentLight
        borderWidth: 1.5
        radii: control.radii
        enabled: false
    }
}
