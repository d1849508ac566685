/*
 * Routes a named call to the handler stored for its channel, or answers with an error itself when
 * there is none.
 */
#include "core/MethodChannelRegistry.h"

namespace lumadrop {

// Installing on a channel that already has a handler replaces it.
void MethodChannelRegistry::setHandler(const QString& channel, Handler handler) {
    _handlers.insert(channel, std::move(handler));
}

void MethodChannelRegistry::removeHandler(const QString& channel) { _handlers.remove(channel); }

void MethodChannelRegistry::invoke(const QString& channel, const QString& method, const QVariant& argument,
                                   Reply reply) const {
    const auto it = _handlers.find(channel);
    if (it == _handlers.end()) {
        reply(MethodCallResult::error("channel_missing", "No handler is installed for " + channel));
        return;
    }
    it.value()(method, argument, std::move(reply));
}

} // namespace lumadrop
