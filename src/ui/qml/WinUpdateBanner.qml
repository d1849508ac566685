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
    height: banner.stacked ? column.implicitHeight + (action.visible ? action.height + 10 : 0) + 28
                           : Math.max(56, column.implicitHeight + 24)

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
    // Side by side, the text has the width between the disc and the actions; stacked, the button goes under
    // the text and the text takes the width up to the close control. The shell gives the card's width beside
    // the mode dock and above it; the probes say whether side by side would cut the text at either.
    property bool stacked: false
    property real besideCardWidth: 0
    property real liftedCardWidth: 0
    readonly property bool fitsBeside: besideProbe.lineCount <= 2
    readonly property bool stacksLifted: liftedProbe.lineCount > 2
    readonly property real textLeft: 52
    readonly property real actionsWidth: (action.visible ? action.width + 4 : 0) + (close.visible ? close.width : 0) + 8
    function sideBySideTextWidth(cardWidth: real): real { return cardWidth - textLeft - 10 - actionsWidth }
    Text {
        id: besideProbe
        visible: false
        width: banner.sideBySideTextWidth(banner.besideCardWidth)
        text: banner.controller.text
        font: message.font
        lineHeight: message.lineHeight
        wrapMode: Text.Wrap
    }
    Text {
        id: liftedProbe
        visible: false
        width: banner.sideBySideTextWidth(banner.liftedCardWidth)
        text: banner.controller.text
        font: message.font
        lineHeight: message.lineHeight
        wrapMode: Text.Wrap
    }

    Column {
        id: column
        x: banner.textLeft
        y: banner.stacked ? 14 : (banner.height - column.height) / 2
        width: banner.stacked ? banner.width - banner.textLeft - 8 - (close.visible ? close.width + 4 : 0)
                              : banner.sideBySideTextWidth(banner.width)
        spacing: 8
        Text {
            id: message
            width: parent.width
            text: banner.controller.text
            // The download's percentage counts up: its figures keep their width.
            font.family: banner.controller.showProgress ? Theme.figuresFont : Theme.displayFont
            font.pixelSize: 12
            font.weight: Font.Medium
            lineHeight: 1.2
            // Two lines beside the actions; stacked, the card has the height for a longer reason (why the
            // button is disabled) to be read whole.
            maximumLineCount: banner.stacked ? 3 : 2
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
    WinPressable {
        id: action
        objectName: "updateBannerAction"
        visible: banner.controller.hasButton
        enabled: banner.controller.buttonEnabled
        label: banner.controller.buttonText
        x: banner.stacked ? banner.textLeft : banner.width - 8 - (close.visible ? close.width + 4 : 0) - action.width
        y: banner.stacked ? column.y + column.height + 10 : (banner.height - action.height) / 2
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
        id: close
        objectName: "updateBannerClose"
        visible: banner.controller.closable
        x: banner.width - 8 - width
        y: banner.stacked ? 10 : (banner.height - height) / 2
        width: 32
        height: 32
        glyph: "close"
        label: banner.controller.closeTip
        onActivated: banner.controller.dismiss()
    }
}
