import QtQuick
import Lumadrop

// One setting: icon, title, optional subtitle and one trailing control. kind "switch" toggles on a click
// anywhere on the row, "value" shows a value with a chevron and opens something, "link" shows the
// external-link mark, "plain" leaves the trailing place to the buttons put inside the row.
WinPressable {
    id: row
    property string glyph
    property string title
    property string subtitle
    property bool monoSubtitle: false
    // An explanation may take two lines before it is cut; a path or a longer note is given more.
    property int subtitleLines: 2
    readonly property real narrowWidth: 520
    property string kind: "plain"
    property bool switchedOn: false
    property string value
    property bool first: false
    default property alias trailing: slot.data
    signal flipped(bool on)
    signal opened

    width: parent ? parent.width : 400
    implicitHeight: Math.max(62, texts.implicitHeight + 26) + Theme.densityAdjust
    label: subtitle.length > 0 ? title + ". " + subtitle : title
    isButton: kind !== "plain"
    focusPolicy: kind !== "plain" && enabled ? Qt.StrongFocus : Qt.NoFocus
    opacity: enabled ? 1 : 0.45
    // A value row reads its current value ("English", "500 MB") after its name.
    Accessible.description: kind === "value" ? value : ""
    Accessible.checkable: kind === "switch"
    Accessible.checked: kind === "switch" && switchedOn

    onActivated: {
        if (kind === "switch")
            flipped(!switchedOn)
        else if (kind === "value" || kind === "link")
            opened()
    }

    Rectangle {
        anchors.fill: parent
        color: row.isButton && row.hoveredLook ? Qt.rgba(1, 1, 1, 0.03) : "transparent"
    }
    Rectangle {
        visible: !row.first
        width: parent.width - 32
        x: 16
        height: 1
        color: Qt.rgba(1, 1, 1, 0.06)
    }
    Rectangle {
        id: iconDisc
        x: 16
        anchors.verticalCenter: parent.verticalCenter
        width: 34
        height: 34
        radius: 11
        color: Qt.rgba(Theme.accent.r, Theme.accent.g, Theme.accent.b, 0.13)
        Icon {
            anchors.centerIn: parent
            kind: row.glyph
            size: 18
            color: Theme.accentLight
        }
    }
    Column {
        id: texts
        anchors.left: iconDisc.right
        anchors.leftMargin: 14
        anchors.right: trailingArea.left
        anchors.rightMargin: 14
        anchors.verticalCenter: parent.verticalCenter
        spacing: 3
        Text {
            width: parent.width
            text: row.title
            wrapMode: Text.Wrap
            maximumLineCount: 2
            elide: Text.ElideRight
            font.family: Theme.textFont
            font.pixelSize: 14
            font.weight: Font.Medium
            color: Theme.brightText
        }
        Text {
            width: parent.width
            visible: row.subtitle.length > 0
            text: row.subtitle
            wrapMode: row.monoSubtitle ? Text.WrapAnywhere : Text.Wrap
            // A narrow row (the smallest window) gives its explanation a line more rather than cut it.
            maximumLineCount: row.subtitleLines + (row.width < row.narrowWidth ? 1 : 0)
            elide: Text.ElideRight
            font.family: row.monoSubtitle ? Theme.monoFont : Theme.textFont
            font.pixelSize: row.monoSubtitle ? 12 : 13
            lineHeight: 1.15
            color: Theme.softText
        }
    }
    Item {
        id: trailingArea
        anchors.right: parent.right
        anchors.rightMargin: 16
        anchors.verticalCenter: parent.verticalCenter
        width: row.kind === "switch" ? toggle.width
             : row.kind === "value" ? valueRow.implicitWidth
             : row.kind === "link" ? 18 : slot.implicitWidth
        height: Math.max(22, slot.implicitHeight)

        SettingsSwitch {
            id: toggle
            anchors.verticalCenter: parent.verticalCenter
            visible: row.kind === "switch"
            checked: row.switchedOn
            hovered: row.hoveredLook
        }
        Row {
            id: valueRow
            anchors.verticalCenter: parent.verticalCenter
            visible: row.kind === "value"
            spacing: 6
            Text {
                anchors.verticalCenter: parent.verticalCenter
                text: row.value
                width: Math.min(implicitWidth, 200)
                elide: Text.ElideRight
                textFormat: Text.PlainText
                font.family: Theme.textFont
                font.pixelSize: 13
                color: Theme.softText
            }
            Icon {
                anchors.verticalCenter: parent.verticalCenter
                kind: "chevron"
                size: 16
                color: Theme.quietGrey
            }
        }
        Icon {
            anchors.verticalCenter: parent.verticalCenter
            visible: row.kind === "link"
            kind: "external"
            size: 16
            color: Theme.quietGrey
        }
        Row {
            id: slot
            anchors.verticalCenter: parent.verticalCenter
            spacing: 8
        }
    }
}
