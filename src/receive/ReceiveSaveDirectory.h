#pragma once

#include "storage/PreferenceKeys.h"
#include "storage/PreferencesStore.h"

#include <QString>

#include <optional>

namespace lumadrop {

// Where received items go: the "win_save_path" preference when set, else Lumadrop in Downloads,
// else Lumadrop in Documents. Read anew for every upload so a change applies to the next file.
class ReceiveSaveDirectory {
public:
    static inline const QString kPreferenceKey = QString::fromLatin1(PreferenceKeys::kSavePath);

    explicit ReceiveSaveDirectory(const PreferencesStore* preferences) : _preferences(preferences) {}

    // A fixed folder that wins over everything (the command line's --save-dir).
    void setOverride(const QString& folder) { _override = folder; }

    // None only when not even the Documents folder is known.
    std::optional<QString> current() const;

private:
    const PreferencesStore* _preferences;
    QString _override;
};

} // namespace lumadrop
