#include "identity/PeerFeatures.h"

namespace lumadrop {

QStringList PeerFeatures::ours() { return {}; }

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
