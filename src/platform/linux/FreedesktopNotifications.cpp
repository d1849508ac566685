/*
 * Shows toasts and routes their clicks back to the caller over asynchronous D-Bus calls. show()
 * hands out a local handle at once, and _withCapabilities() holds the toast back until the
 * server's support for actions is settled; _notify() then sends it and stores the server's id when
 * the answer comes. _entries ties the two numbers together, as the server's signals carry only its
 * own id. An entry goes away on close(), on a failed Notify or when the server reports the toast
 * closed.
 */
#include "platform/linux/FreedesktopNotifications.h"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>

namespace lumadrop {

namespace {

QDBusMessage call(const char* method) {
    return QDBusMessage::createMethodCall(
        QString::fromLatin1(FreedesktopNotifications::kService), QString::fromLatin1(FreedesktopNotifications::kPath),
        QString::fromLatin1(FreedesktopNotifications::kInterface), QString::fromLatin1(method));
}

} // namespace

FreedesktopNotifications::FreedesktopNotifications(QDBusConnection bus, QObject* parent)
    : QObject(parent)
    , _bus(std::move(bus)) {
    const QString service = QString::fromLatin1(kService);
    const QString path = QString::fromLatin1(kPath);
    const QString interface = QString::fromLatin1(kInterface);
    // Connected before a toast can be sent, so that no click or closing is missed.
    _bus.connect(service, path, interface, QStringLiteral("ActionInvoked"), this,
                 SLOT(_onActionInvoked(uint, QString)));
    _bus.connect(service, path, interface, QStringLiteral("NotificationClosed"), this, SLOT(_onClosed(uint, uint)));
}

FreedesktopNotifications::~FreedesktopNotifications() = default;

QString FreedesktopNotifications::buttonAction(int index) { return QStringLiteral("button-%1").arg(index); }

DesktopNotifications::Handle FreedesktopNotifications::show(const DesktopToast& toast, Activated activated) {
    const Handle handle = _nextHandle++;
    // Entered before the request goes out: _notify() takes a handle missing from the map as
    // already closed.
    _entries[handle] = Entry{std::move(activated), std::nullopt};
    _withCapabilities([this, handle, toast] { _notify(handle, toast); });
    return handle;
}

void FreedesktopNotifications::close(Handle handle) {
    const auto it = _entries.find(handle);
    if (it == _entries.end())
        return;
    const std::optional<uint> serverId = it->second.serverId;
    _entries.erase(it);
    // Without an id yet, the answer to Notify closes it (it finds no entry).
    if (serverId)
        _bus.asyncCall(call("CloseNotification") << *serverId);
}

void FreedesktopNotifications::_withCapabilities(std::function<void()> next) {
    if (_actions) {
        next();
        return;
    }
    _waitingForCapabilities.push_back(std::move(next));
    // One request serves all toasts waiting for it; only the first in the queue sends it.
    if (_waitingForCapabilities.size() > 1)
        return;
    auto* watcher = new QDBusPendingCallWatcher(_bus.asyncCall(call("GetCapabilities")), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher* finished) {
        finished->deleteLater();
        const QDBusPendingReply<QStringList> reply = *finished;
        // A server that does not answer gets toasts without buttons; it is asked again next time.
        const bool actions = !reply.isError() && reply.value().contains(QStringLiteral("actions"));
        _actions = actions;
        // The queue is emptied before the calls run, so that a later wait finds itself first and
        // asks the server again.
        auto waiting = std::move(_waitingForCapabilities);
        _waitingForCapabilities.clear();
        for (auto& next : waiting)
            next();
        if (reply.isError())
            _actions.reset();
    });
}

void FreedesktopNotifications::_notify(Handle handle, const DesktopToast& toast) {
    // close() may have dropped the toast while the capabilities were pending.
    if (!_entries.count(handle))
        return;
    QStringList actions;
    if (_actions.value_or(false)) {
        // Keys and labels alternate: buttons Open and Show give default, an empty label, button-0,
        // Open, button-1, Show.
        actions << QString::fromLatin1(kDefaultAction) << QString();
        for (int i = 0; i < toast.buttons.size(); ++i)
            actions << buttonAction(i) << toast.buttons.at(i);
    }
    const QVariantMap hints{{QStringLiteral("desktop-entry"), QString::fromLatin1(kDesktopEntry)}};
    QDBusMessage message = call("Notify");
    // The 0 replaces no earlier toast, and the -1 leaves the time on screen to the server.
    message << QString::fromLatin1(kAppName) << uint(0) << QString::fromLatin1(kDesktopEntry) << toast.title
            << toast.body << actions << hints << int(-1);
    auto* watcher = new QDBusPendingCallWatcher(_bus.asyncCall(message), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, handle](QDBusPendingCallWatcher* finished) {
        finished->deleteLater();
        const QDBusPendingReply<uint> reply = *finished;
        if (reply.isError()) {
            _entries.erase(handle);
            return;
        }
        const auto it = _entries.find(handle);
        if (it == _entries.end()) {
            // Closed while Notify was under way: only now is the id known by which the server can
            // take it down.
            _bus.asyncCall(call("CloseNotification") << reply.value());
            return;
        }
        it->second.serverId = reply.value();
    });
}

std::optional<DesktopNotifications::Handle> FreedesktopNotifications::_handleOf(uint serverId) const {
    for (const auto& [handle, entry] : _entries) {
        // An entry still without an id never equals a number, so it is passed over.
        if (entry.serverId == serverId)
            return handle;
    }
    return std::nullopt;
}

void FreedesktopNotifications::_onActionInvoked(uint id, const QString& action) {
    const std::optional<Handle> handle = _handleOf(id);
    if (!handle)
        return;
    Entry& entry = _entries.at(*handle);
    int index = kBody;
    if (action != QLatin1String(kDefaultAction)) {
        bool ok = false;
        // The text after the seven characters of the prefix is the index: button-2 gives 2, while
        // button-x leaves ok false and is ignored, as is a key without the prefix.
        index = action.startsWith(QLatin1String("button-")) ? action.mid(7).toInt(&ok) : -1;
        if (!ok || index < 0)
            return;
    }
    // At most one answer per toast; it stays closable, as a server may keep it on screen.
    if (entry.answered || !entry.activated)
        return;
    entry.answered = true;
    // Called through a copy, since the callback may close() this toast and so destroy the entry
    // that holds the function.
    const Activated activated = entry.activated;
    activated(index);
}

void FreedesktopNotifications::_onClosed(uint id, uint) {
    if (const std::optional<Handle> handle = _handleOf(id))
        _entries.erase(*handle);
}

std::unique_ptr<DesktopNotifications> DesktopNotifications::createDefault() {
    return std::make_unique<FreedesktopNotifications>();
}

} // namespace lumadrop
