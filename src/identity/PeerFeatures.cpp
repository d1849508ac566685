#include "identity/PeerFeatures.h"

namespace lumadrop {

QStringList PeerFeatures::ours() {
    // LUMADROP_FEATURES narrows the list (comma-separated; empty: none), so that a copy can be run as a
    // peer that speaks only the base protocol, to check what such a peer sees.
    static const QStringList list = [] {
        const QStringList all{QString::fromLatin1(kFolders)};
        if (!qEnvironmentVariableIsSet("LUMADROP_FEATURES"))
            return all;
        QStringList kept;
        for (const QString& name : qEnvironmentVariable("LUMADROP_FEATURES").split(u',', Qt::SkipEmptyParts)) {
            if (all.contains(name.trimmed()))
                kept << name.trimmed();
        }
        return kept;
    }();
    return list;
}

bool PeerFeatures::speaks(const char* name) { return ours().contains(QLatin1String(name)); }

bool PeerFeatures::isWellFormed(const QString& name) {
    if (name.isEmpty() || name.size() > kMaxNameLength)
        return false;
    for (const QChar c : name) {
        const char16_t u = c.unicode();
        if (!((u >= u'a' && u <= u'z') || (u >= u'0' && u <= u'9') || u == u'-'))
            return false;
    }
    return true;
}

QStringList PeerFeatures::read(const QStringList& announced) {
    QStringList kept;
    for (const QString& name : announced) {
        if (kept.size() == kMaxFeatures)
            break;
        if (isWellFormed(name) && !kept.contains(name))
            kept << name;
    }
    return kept;
}

} // namespace lumadrop
