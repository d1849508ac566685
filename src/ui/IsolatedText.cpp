/*
 * Copies the text without its direction controls between one opening and one closing isolate, so
 * the pair stays balanced; empty text still yields both marks.
 */
#include "ui/IsolatedText.h"

namespace lumadrop {

bool IsolatedText::isDirectionControl(QChar c) {
    const char16_t u = c.unicode();
    return (u >= 0x202A && u <= 0x202E) || (u >= 0x2066 && u <= 0x2069);
}

QString IsolatedText::wrap(const QString& peerText) {
    QString out;
    out.reserve(peerText.size() + 2);
    out.append(kFirstStrongIsolate);
    for (const QChar c : peerText) {
        if (!isDirectionControl(c))
            out.append(c);
    }
    out.append(kPopDirectionalIsolate);
    return out;
}

} // namespace lumadrop
