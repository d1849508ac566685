import QtQuick
import Lumadrop

// A QR code of text on a white plate whose margin is the quiet zone.
Item {
    id: card
    property string source
    property real size: 230
    width: size * 1.14
    height: size * 1.14
    Accessible.role: Accessible.Graphic
    Accessible.name: "qr code"

    Rectangle {
        anchors.fill: parent
        anchors.topMargin: 14
        radius: card.size * 0.11
        color: Qt.rgba(0, 0, 0, 0.28)
        opacity: 0.6
    }
    SignatureShape {
        anchors.fill: parent
        radii: Theme.signatureRadius(card.size * 0.11)
        color: "white"
    }
    Image {
        anchors.centerIn: parent
        width: card.size
        height: card.size
        source: card.source
        sourceSize.width: card.size
        sourceSize.height: card.size
        smooth: false
        fillMode: Image.PreserveAspectFit
    }
}
