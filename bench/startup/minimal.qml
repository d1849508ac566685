import QtQuick

// The reference: the smallest Qt Quick window, same size and colour as the app's.
Window {
    width: 1140
    height: 720
    visible: true
    color: "#0A0F1E"
    title: "Minimal"
    property bool reported: false
    onFrameSwapped: {
        if (reported)
            return
        reported = true
        console.info("first frame")
    }
    Rectangle {
        anchors.centerIn: parent
        width: 200
        height: 120
        color: "#4A6FFF"
    }
}
