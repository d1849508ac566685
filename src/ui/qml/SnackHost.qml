import QtQuick
import Lumadrop

// The layer that shows the one in-window notice.
Item {
    id: host
    readonly property Item notice: plate
    Binding { target: WinSnack; property: "reduceMotion"; value: Theme.reduceMotion }

    SnackPlate {
        id: plate
        objectName: "snackPlate"
        visible: WinSnack.present
        readonly property real span: host.width - WinSnack.left - 48
        width: Math.min(460, span)
        x: WinSnack.left + 24 + (span - width) / 2
        y: host.height - WinSnack.bottom - height
    }
}
