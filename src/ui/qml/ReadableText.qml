import QtQuick
import Lumadrop

// A visible text that screen readers can read, sized in pixels like the page it sits on.
Text {
    horizontalAlignment: Text.AlignHCenter
    wrapMode: Text.Wrap
    font.family: Theme.textFont
    font.pixelSize: 14
    color: Theme.softText
    Accessible.role: Accessible.StaticText
    Accessible.name: text
}
