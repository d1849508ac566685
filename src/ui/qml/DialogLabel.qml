import QtQuick
import Lumadrop

// A field's label in a dialog: upper case, small, spaced, quiet grey.
ReadableText {
    horizontalAlignment: Text.AlignLeft
    font.capitalization: Font.AllUppercase
    font.pixelSize: 11
    font.weight: Font.Medium
    font.letterSpacing: 1.1
    color: Theme.quietGrey
}
