#pragma once

#include <QByteArray>
#include <QString>

namespace lumadrop {

// Texts that peers choose (device names, sender names, file names) can carry control characters and
// escape sequences that would move the cursor, rewrite earlier lines or retitle the terminal; these
// make them visible instead.
class TerminalText {
public:
    // Control characters (C0, DEL, C1) become \xHH, and the bidirectional and line-separating format
    // characters that reorder or break what a terminal shows become \uHHHH; everything else stays.
    static QString escaped(const QString& text);
    // A JSON text with DEL and the C1 controls (which JSON allows raw) written as \u escapes.
    static QByteArray jsonEscaped(const QByteArray& json);
};

} // namespace lumadrop
