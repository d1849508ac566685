/*
 * Publishes the most recently constructed context through a process-wide pointer, and announces
 * its holders once they are handed over.
 */
#include "app/AppContext.h"

#include "app/AppStateHolders.h"
#include "composition/AppServices.h"

namespace lumadrop {

namespace {
AppContext* published = nullptr;
}

AppContext::AppContext(LaunchArguments arguments, StartupTrace& trace, QObject* parent)
    : QObject(parent)
    , _launchArgs(std::move(arguments))
    , _trace(trace) {
    published = this;
}

AppContext::~AppContext() {
    // A later context may have replaced this one; its published pointer must survive this
    // destructor.
    if (published == this)
        published = nullptr;
    // Holders reference the services: they go first.
    _holders.reset();
}

AppContext* AppContext::instance() { return published; }

void AppContext::setHolders(std::unique_ptr<AppStateHolders> holders) {
    _holders = std::move(holders);
    Q_EMIT holdersReady();
}

} // namespace lumadrop
