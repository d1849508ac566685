#pragma once

#include "core/Json.h"
#include "core/Result.h"
#include "storage/PreferencesStore.h"

namespace lumadrop {

// Preferences kept as one JSON object in a file, which keeps text, bool and integer types apart
// across processes. The file is read once, at construction; every write replaces it atomically.
//
// A file that exists but cannot be read as a JSON object leaves the store empty and is not lost:
// before the first write replaces it, it is copied to "<file>.corrupt", and the write fails if
// that copy cannot be made.
class JsonPreferencesStore : public PreferencesStore {
public:
    explicit JsonPreferencesStore(QString filePath);

    // How reading the file went; a failure means the store started empty.
    const Result<void>& loadResult() const { return _loadResult; }
    const QString& filePath() const { return _filePath; }

    bool contains(const QString& key) const override;
    std::optional<QString> getString(const QString& key) const override;
    std::optional<bool> getBool(const QString& key) const override;
    std::optional<qint64> getInt(const QString& key) const override;

    bool setString(const QString& key, const QString& value) override;
    bool setBool(const QString& key, bool value) override;
    bool setInt(const QString& key, qint64 value) override;
    bool remove(const QString& key) override;

    // Keeps a value for this run only, without writing (a profile that cannot be written to still needs
    // a device name); a later write replaces it as usual.
    void holdForRun(const QString& key, Json value);

private:
    Result<void> _load();
    const Json* _find(const QString& key) const;
    bool _set(const QString& key, Json value);
    // Writes next to disk; memory takes it only when the file was replaced.
    bool _commit(Json next);
    bool _preserveUnreadFile();

    QString _filePath;
    Json _values = Json::object();
    Result<void> _loadResult;
    bool _unreadFileOnDisk = false;
};

} // namespace lumadrop
