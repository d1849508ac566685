import QtQuick
import Lumadrop

// The deck's header during a batch: an icon and one line (see the page controller's batchLine).
Row {
    id: line
    property var batch: ({})
    height: 34
    spacing: 10
    Icon {
        anchors.verticalCenter: parent.verticalCenter
        kind: line.batch.icon || ""
        size: 20
        color: Theme.roleColor(line.batch.colour || "")
    }
    ReadableText {
        objectName: "batchLine"
        anchors.verticalCenter: parent.verticalCenter
        text: line.batch.text || ""
        horizontalAlignment: Text.AlignLeft
        wrapMode: Text.NoWrap
        elide: Text.ElideRight
        font.family: Theme.displayFont
        font.pixelSize: 17
        font.weight: Font.Medium
        color: Theme.brightText
    }
}
