#pragma once

#include <QString>

#include <functional>

namespace lumadrop {

class PreferencesStore;

// Shows what was received: a file selected in the file manager, a folder opened, and anything that
// is gone replaced by the save folder. Says whether the desktop took the request.
class ReceivedLocationOpener {
public:
    struct Desktop {
        // Selects the file in the file manager; false when no file manager offers that.
        std::function<bool(const QString& file)> showItem;
        // False when the desktop's opener refused.
        std::function<bool(const QString& folder)> openFolder;
    };

    // The desktop's own facilities: FileManager1 over D-Bus, else the desktop's opener.
    static Desktop systemDesktop();

    ReceivedLocationOpener(const PreferencesStore* preferences, Desktop desktop = systemDesktop());

    // False when nothing could be shown.
    bool open(const QString& path) const;
    // "win_save_path" when set, else Lumadrop in the user's Downloads folder.
    QString saveFolder() const;

private:
    const PreferencesStore* _preferences;
    Desktop _desktop;
};

} // namespace lumadrop
