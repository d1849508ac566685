#pragma once

#include "core/MethodCallResult.h"

#include <QHash>

#include <functional>

namespace lumadrop {

// Named method channels between the host and the app: the host installs handlers, the app calls
// them by name. A call on a channel that nobody installed fails with code "channel_missing".
class MethodChannelRegistry {
public:
    using Reply = std::function<void(MethodCallResult)>;
    using Handler = std::function<void(const QString& method, const QVariant& argument, Reply reply)>;

    void setHandler(const QString& channel, Handler handler);
    void removeHandler(const QString& channel);
    bool hasHandler(const QString& channel) const { return _handlers.contains(channel); }

    void invoke(const QString& channel, const QString& method, const QVariant& argument, Reply reply) const;

private:
    QHash<QString, Handler> _handlers;
};

} // namespace lumadrop
