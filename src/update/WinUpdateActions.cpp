/*
 * Routes update requests to the service, or to the browser callback when the offer has no
 * verifiable installer.
 */
#include "update/WinUpdateActions.h"

#include "update/WinUpdateService.h"

namespace lumadrop {

WinUpdateActions::WinUpdateActions(WinUpdateService& service, OpenUrl openUrl, Quit quit)
    : _service(service)
    , _openUrl(std::move(openUrl))
    , _quit(std::move(quit)) {}

void WinUpdateActions::download(const WinUpdateInfo& info, Done done) {
    if (info.installer() && info.sha256()) {
        _service.download(std::move(done));
        return;
    }
    // Opening the page is the whole action: the offer stays as it is.
    openReleasePage(info);
    if (done)
        done(true);
}

// The service gets a copy of the quit callback, so a later setQuit does not touch a restart
// already under way; an empty one makes it report failure.
void WinUpdateActions::restart(WinUpdateService::RestartDone done) { _service.restartToUpdate(_quit, std::move(done)); }

bool WinUpdateActions::openReleasePage(const WinUpdateInfo& info) {
    return _openUrl && _openUrl(QUrl(info.url(), QUrl::StrictMode));
}

} // namespace lumadrop
