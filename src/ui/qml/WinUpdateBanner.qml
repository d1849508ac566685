import QtQuick
import Lumadrop

// The update card: offers the update, shows the download, offers the restart. It fades in and slides up
// from a quarter of its height; the shell places it.
Item {
    id: banner
    readonly property UpdateBannerController controller: Screens.updateBanner
    property real v: banner.controller.shown ? 1 : 0
    Behavior on v {
        enabled: !Theme.reduceMotion
        NumberAnimation { duration: 240; easing.type: Easing.OutCubic }
    }
    visible: v > 0
    opacity: v
    transform: Translate { y: (1 - banner.v) * banner.height / 4 }
    width: Math.min(380, parent ? parent.width - 40 : 380)
    height: Math.max(56, column.implicitHeight + 24)

    Accessible.role: Accessible.StaticText
    Accessible.name: banner.controller.text

    SignatureShape {
        anchors.fill: parent
        radii: Theme.signatureRadius(18)
        color: Theme.noticePlate
        borderColor: Qt.rgba(1, 1, 1, 0.06)
        borderWidth: 1
    }
    Rectangle {
        id: disc
        x: 12
        y: 14
        width: 28; height: 28; radius: 14
        color: Qt.rgba(Theme.accent.r, Theme.accent.g, Theme.accent.b, 0.16)
        Icon {
            anchors.centerIn: parent
            kind: banner.controller.icon
            size: 16
            color: Theme.accentLight
        }
    }
    Column {
        id: column
        anchors.left: disc.right
        anchors.leftMargin: 12
        anchors.right: actions.left
        anchors.rightMargin: 10
        anchors.verticalCenter: parent.verticalCenter
        spacing: 8
        Text {
            id: message
            width: parent.width
            text: banner.controller.text
            font.family: Theme.displayFont
            font.pointSize: 11
            font.weight: Font.Medium
            lineHeight: 1.2
            maximumLineCount: 2
            elide: Text.ElideRight
            wrapMode: Text.Wrap
            color: Theme.brightText
            Accessible.role: Accessible.StaticText
            Accessible.name: text
        }
        Rectangle {
            visible: banner.controller.showProgress
            width: Math.min(220, parent.width)
            height: 3
            radius: 1.5
            color: Qt.rgba(1, 1, 1, 0.08)
            Rectangle {
                width: parent.width * banner.controller.progress
                height: parent.height
                radius: parent.radius
                color: Theme.accent
            }
        }
    }
    Row {
        id: actions
        anchors.right: parent.right
        anchors.rightMargin: 8
        anchors.verticalCenter: parent.verticalCenter
        spacing: 4
        WinPressable {
            id: action
            objectName: "updateBannerAction"
            visible: banner.controller.hasButton
            enabled: banner.controller.buttonEnabled
            label: banner.controller.buttonText
            anchors.verticalCenter: parent.verticalCenter
            implicitWidth: caption.implicitWidth + 28
            implicitHeight: 34
            radii: Theme.signatureRadius(14)
            opacity: enabled ? 1 : 0.45
            onActivated: banner.controller.activate()
            SignatureShape {
                anchors.fill: parent
                radii: action.radii
                scale: action.pressedLook ? 0.985 : 1
                color: action.hoveredLook ? Theme.accentHover : Theme.accent
                borderWidth: action.focusedLook ? 1.5 : 0
                borderColor: Qt.rgba(Theme.accentLight.r, Theme.accentLight.g, Theme.accentLight.b, 0.7)
            }
            Text {
                id: caption
                anchors.centerIn: parent
                text: action.label
                font.family: Theme.textFont
                font.pixelSize: 12
                font.weight: Font.DemiBold
                color: Theme.onAccent
            }
        }
        IconButton {
            objectName: "updateBannerClose"
            visible: banner.controller.closable
            anchors.verticalCenter: parent.verticalCenter
            width: 32
            height: 32
            glyph: "close"
            label: banner.controller.closeTip
            onActivated: banner.controller.dismiss()
        }
    }
}
