#pragma once

#include "storage/PreferencesStore.h"

#include <QHash>
#include <QVariant>

namespace lumadrop {

// Preferences held in memory, for tests; writes can be made to fail.
class InMemoryPreferencesStore : public PreferencesStore {
public:
    bool contains(const QString& key) const override { return _values.contains(key); }
    std::optional<QString> getString(const QString& key) const override;
    std::optional<bool> getBool(const QString& key) const override;
    std::optional<qint64> getInt(const QString& key) const override;

    bool setString(const QString& key, const QString& value) override { return _write(key, value); }
    bool setBool(const QString& key, bool value) override { return _write(key, value); }
    bool setInt(const QString& key, qint64 value) override { return _write(key, QVariant::fromValue(value)); }
    bool remove(const QString& key) override;

    // Failure injection: every write (set or remove) fails while set.
    void setFailWrites(bool fail) { _failWrites = fail; }
    int writeCount() const { return _writeCount; }
    const QHash<QString, QVariant>& values() const { return _values; }

private:
    bool _write(const QString& key, const QVariant& value);

    QHash<QString, QVariant> _values;
    bool _failWrites = false;
    int _writeCount = 0;
};

} // namespace lumadrop
