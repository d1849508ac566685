/*
 * Settles which folder holds the profile and builds the paths inside it. choosePath picks a
 * candidate, open or unwritable turns it into an object with an absolute path, and the file
 * getters join fixed names onto that path without touching the disk.
 */
#include "storage/ProfileDirectory.h"

#include "storage/StorageConstants.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace lumadrop {

QString ProfileDirectory::defaultPath() {
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + QLatin1Char('/') +
           QLatin1String(kProfileDirName);
}

QString ProfileDirectory::choosePath(const QString& explicitDir, const QProcessEnvironment& environment) {
    if (!explicitDir.isEmpty())
        return explicitDir;
    const QString fromEnvironment = environment.value(QLatin1String(kProfileDirEnvVar));
    if (!fromEnvironment.isEmpty())
        return fromEnvironment;
    return defaultPath();
}

Result<ProfileDirectory> ProfileDirectory::open(const QString& path) {
    if (path.isEmpty())
        return Result<ProfileDirectory>::failure("profile_invalid", "No profile folder was given.");
    const QString absolute = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    const QFileInfo info(absolute);
    if (!info.exists()) {
        // Another process may create the folder between the exists() check and mkdir. The isDir()
        // test after a failed mkdir accepts that folder, so two first starts at once both succeed.
        const QString parent = info.absolutePath();
        // Only the profile folder itself is made private; folders above it keep the usual mode.
        if (!QDir().mkpath(parent) ||
            (!QDir().mkdir(absolute, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner) &&
             !QFileInfo(absolute).isDir()))
            return Result<ProfileDirectory>::failure("profile_create_failed",
                                                     "The profile folder " + absolute + " could not be created.");
    } else if (!info.isDir()) {
        return Result<ProfileDirectory>::failure("profile_invalid", absolute + " is not a folder.");
    }
    // Resolved only now, since canonicalFilePath() is empty for a path that does not exist.
    // Symbolic links are followed here, so a link and its target give one path.
    return ProfileDirectory(QFileInfo(absolute).canonicalFilePath());
}

ProfileDirectory ProfileDirectory::unwritable(const QString& path) {
    const QFileInfo info(QDir::cleanPath(QFileInfo(path).absoluteFilePath()));
    // A missing folder has no canonical path, so the cleaned absolute one stands in; otherwise
    // _path would be empty and filePath would point at the root.
    return ProfileDirectory(info.exists() ? info.canonicalFilePath() : info.absoluteFilePath());
}

bool ProfileDirectory::isWritable() const {
    const QFileInfo info(_path);
    return info.isDir() && info.isWritable();
}

QString ProfileDirectory::filePath(const QString& name) const { return _path + QLatin1Char('/') + name; }

QString ProfileDirectory::preferencesFile() const { return filePath(QLatin1String(kPreferencesFileName)); }

QString ProfileDirectory::secretsFile() const { return filePath(QLatin1String(kSecretsFileName)); }

QString ProfileDirectory::keyFile() const { return filePath(QLatin1String(kKeyFileName)); }

} // namespace lumadrop
