import QtQuick
import Lumadrop

// A visible text that screen readers can read (plain Text is not in the accessibility tree).
Text {
    horizontalAlignment: Text.AlignHCenter
    wrapMode: Text.Wrap
    font.family: WinTheme.textFont
    font.pointSize: 11
    color: WinTheme.softText
    Accessible.role: Accessible.StaticText
    Accessible.name: text
}
