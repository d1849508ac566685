import QtQuick
import Lumadrop

// The drawn title bar: back block, drag area, and the window controls.
Rectangle {
    id: bar
    property int pageIndex
    property WindowControls controls
    signal back

    height: 48
    color: Theme.titleBar

    WinPressable {
        id: backBlock
        objectName: "backBlock"
        label: Texts.s.wtBackToTransfer
        tip: label
        height: parent.height
        width: backRow.implicitWidth + 28
        onActivated: bar.back()

        Row {
            id: backRow
            x: 14
            anchors.verticalCenter: parent.verticalCenter
            spacing: 9
            Glyph { kind: "back"; visible: bar.pageIndex === 1; anchors.verticalCenter: parent.verticalCenter }
            AppIcon { anchors.verticalCenter: parent.verticalCenter }
            Text {
                anchors.verticalCenter: parent.verticalCenter
                text: "Lumadrop"
                Accessible.role: Accessible.StaticText
                Accessible.name: text
                font.family: Theme.displayFont
                font.pixelSize: 13
                font.weight: Font.Medium
                font.letterSpacing: -0.25
                color: Theme.brightText
            }
            Rectangle {
                visible: bar.pageIndex === 1
                anchors.verticalCenter: parent.verticalCenter
                width: 4; height: 4; radius: 2
                color: Theme.quietGrey
            }
            Text {
                visible: bar.pageIndex === 1
                anchors.verticalCenter: parent.verticalCenter
                text: Texts.s.settings
                Accessible.role: Accessible.StaticText
                Accessible.name: text
                font.family: Theme.displayFont
                font.pixelSize: 13
                color: Theme.quietGrey
            }
        }
    }

    // The free width moves the window (through the window manager) and toggles maximise on a double click.
    Item {
        id: dragArea
        objectName: "dragArea"
        anchors.left: backBlock.right
        anchors.right: windowButtons.left
        height: parent.height
        DragHandler {
            target: null
            onActiveChanged: if (active) bar.controls.startMove()
        }
        TapHandler {
            onDoubleTapped: bar.controls.toggleMaximize()
        }
    }

    Row {
        id: windowButtons
        anchors.right: parent.right
        WindowControl {
            objectName: "minimizeControl"
            glyph: "minimize"
            label: Texts.s.minimize
            onActivated: bar.controls.minimize()
        }
        WindowControl {
            objectName: "maximizeControl"
            glyph: bar.controls.maximized ? "restore" : "maximize"
            label: bar.controls.maximized ? Texts.s.wtRestore : Texts.s.wtMaximize
            onActivated: bar.controls.toggleMaximize()
        }
        WindowControl {
            objectName: "closeControl"
            glyph: "close"
            closeControl: true
            label: Texts.s.wtClose
            onActivated: bar.controls.close()
        }
    }
}
