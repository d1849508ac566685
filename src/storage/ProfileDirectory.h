#pragma once

#include "core/Result.h"

#include <QProcessEnvironment>
#include <QString>

namespace lumadrop {

// The folder holding one profile: its preferences, encrypted entries and their key.
class ProfileDirectory {
public:
    // The user's config location + "/Lumadrop".
    static QString defaultPath();
    // An explicit folder (the CLI's --config) wins over LUMADROP_PROFILE_DIR, which wins over the default.
    static QString choosePath(const QString& explicitDir, const QProcessEnvironment& environment);
    // Creates the folder when missing, readable by its owner only (0700).
    static Result<ProfileDirectory> open(const QString& path);
    // A profile folder this process cannot write to (read-only, or missing under a folder that cannot
    // take it): what is there can still be read, nothing can be kept.
    static ProfileDirectory unwritable(const QString& path);
    bool isWritable() const;

    // Canonical: the same folder always gives the same path, which names its keyring item.
    const QString& path() const { return _path; }
    QString filePath(const QString& name) const;
    QString preferencesFile() const;
    QString secretsFile() const;
    QString keyFile() const;

private:
    explicit ProfileDirectory(QString path) : _path(std::move(path)) {}

    QString _path;
};

} // namespace lumadrop
