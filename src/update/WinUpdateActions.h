#pragma once

#include "update/WinUpdateService.h"

#include <QUrl>

#include <functional>

namespace lumadrop {

class WinUpdateInfo;

// What the banner and the settings screen do on "Update" and "Restart". The browser and the process exit
// belong to the desktop, which hands them in once it has them; until then both report failure.
class WinUpdateActions {
public:
    using OpenUrl = std::function<bool(const QUrl&)>;
    using Quit = std::function<void()>;
    using Done = std::function<void(bool ok)>;

    explicit WinUpdateActions(WinUpdateService& service, OpenUrl openUrl = {}, Quit quit = {});

    void setOpenUrl(OpenUrl openUrl) { _openUrl = std::move(openUrl); }
    void setQuit(Quit quit) { _quit = std::move(quit); }

    // Downloads a verified installer when the update offers one, else opens its release page.
    void download(const WinUpdateInfo& info, Done done);
    // Checks the downloaded installer again, starts it and quits; done says why not when it did not start.
    void restart(WinUpdateService::RestartDone done);
    // Opens the update's release page; false when the browser could not be asked.
    bool openReleasePage(const WinUpdateInfo& info);

private:
    WinUpdateService& _service;
    OpenUrl _openUrl;
    Quit _quit;
};

} // namespace lumadrop
