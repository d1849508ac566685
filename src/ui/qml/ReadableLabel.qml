import QtQuick
import Lumadrop

// A visible text that screen readers can read (plain Text is not in the accessibility tree).
Text {
    horizontalAlignment: Text.AlignHCenter
    wrapMode: Text.Wrap
    font.family: Theme.textFont
    font.pointSize: 11
    color: Theme.softText
    Accessible.role: Accessible.StaticText
    Accessible.name: text
}
