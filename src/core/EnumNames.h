#pragma once

#include <QMetaEnum>
#include <QString>

#include <optional>

namespace lumadrop {

// Enumerations carry upper-case keys for QML; the wire, the preferences and --json use the design's
// names, which are the same words starting with a lower-case letter ("PendingRequest" → "pendingRequest").
class EnumNames {
public:
    template <typename E>
    static QString wireName(E value) {
        const char* key = QMetaEnum::fromType<E>().valueToKey(int(value));
        if (!key)
            return {};
        QString name = QString::fromLatin1(key);
        name[0] = name[0].toLower();
        return name;
    }

    template <typename E>
    static std::optional<E> fromWireName(const QString& name) {
        // Only the design's spelling: a key as QML writes it is not a stored name.
        if (name.isEmpty() || !name[0].isLower())
            return std::nullopt;
        QString key = name;
        key[0] = key[0].toUpper();
        bool ok = false;
        const int value = QMetaEnum::fromType<E>().keyToValue(key.toLatin1().constData(), &ok);
        if (!ok)
            return std::nullopt;
        return E(value);
    }
};

} // namespace lumadrop
