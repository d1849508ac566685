#pragma once

#include <QString>

namespace lumadrop {

// Text chosen by a peer (device, sender and file names), ready to sit inside a sentence of ours: its own
// direction controls are dropped and it is wrapped as one isolated run, so that a name holding U+202E
// (or a stray U+2069 closing the run early) cannot reorder the words around it. Shown as plain text only.
class IsolatedText {
public:
    static constexpr QChar kFirstStrongIsolate = QChar(0x2068);
    static constexpr QChar kPopDirectionalIsolate = QChar(0x2069);

    static QString wrap(const QString& peerText);
    // Whether c is an explicit embedding, override or isolate control (U+202A–U+202E, U+2066–U+2069).
    static bool isDirectionControl(QChar c);
};

} // namespace lumadrop
