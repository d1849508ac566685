#pragma once

#include <QString>

#include <optional>

namespace lumadrop {

// Named text, bool and integer values. Reads are answered from memory; every write goes to disk
// at once and reports whether it was stored.
class PreferencesStore {
public:
    virtual ~PreferencesStore() = default;

    virtual bool contains(const QString& key) const = 0;
    // Each getter answers none when the key is absent or holds another type.
    virtual std::optional<QString> getString(const QString& key) const = 0;
    virtual std::optional<bool> getBool(const QString& key) const = 0;
    virtual std::optional<qint64> getInt(const QString& key) const = 0;

    virtual bool setString(const QString& key, const QString& value) = 0;
    virtual bool setBool(const QString& key, bool value) = 0;
    virtual bool setInt(const QString& key, qint64 value) = 0;
    virtual bool remove(const QString& key) = 0;
};

} // namespace lumadrop
