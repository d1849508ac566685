/*
 * Works out the save folder from the first source that names one; it neither creates the folder
 * nor checks that it exists.
 */
#include "receive/ReceiveSaveDirectory.h"

#include <QDir>
#include <QStandardPaths>

namespace lumadrop {

std::optional<QString> ReceiveSaveDirectory::current() const {
    // A relative folder is resolved against the working directory, and "/home/a/../b" comes back
    // as "/home/b".
    if (!_override.isEmpty())
        return QDir::cleanPath(QDir(_override).absolutePath());
    if (_preferences) {
        const std::optional<QString> stored = _preferences->getString(kPreferenceKey);
        if (stored && !stored->isEmpty())
            return QDir::cleanPath(QDir(*stored).absolutePath());
    }
    for (const auto location : {QStandardPaths::DownloadLocation, QStandardPaths::DocumentsLocation}) {
        const QString base = QStandardPaths::writableLocation(location);
        if (!base.isEmpty())
            return QDir(base).filePath(QStringLiteral("Lumadrop"));
    }
    return std::nullopt;
}

} // namespace lumadrop
