/*
 * Asks the desktop portal over D-Bus for the colour scheme and listens for later changes; both
 * paths go through darkFromAnswer and end in darkChanged. start subscribes before it sends the
 * read, so a change that arrives in between is not missed.
 */
#include "app/PortalColorScheme.h"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusVariant>

namespace lumadrop {

namespace {
const QString kService = QStringLiteral("org.freedesktop.portal.Desktop");
const QString kPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString kInterface = QStringLiteral("org.freedesktop.portal.Settings");
const QString kGroup = QStringLiteral("org.freedesktop.appearance");
const QString kKey = QStringLiteral("color-scheme");
} // namespace

PortalColorScheme::PortalColorScheme(QDBusConnection bus, QObject* parent) : QObject(parent), _bus(std::move(bus)) {}

// Unwraps at most three variant layers and then accepts only an unsigned int. A doubly wrapped 2
// gives false, while a string or a signed int gives nullopt.
std::optional<bool> PortalColorScheme::darkFromAnswer(const QVariant& answer) {
    QVariant value = answer;
    for (int depth = 0;
         depth < 3 && value.canConvert<QDBusVariant>() && value.userType() == qMetaTypeId<QDBusVariant>(); ++depth)
        value = value.value<QDBusVariant>().variant();
    if (value.userType() != QMetaType::UInt)
        return std::nullopt;
    const uint scheme = value.toUInt();
    // Only 2 means light, so an unknown number such as 3 counts as dark.
    return scheme != 2;
}

void PortalColorScheme::start() {
    if (!_bus.isConnected())
        return;
    // The slot is named by string, so this text has to match the slot's declaration; a mismatch
    // shows only at run time.
    _bus.connect(kService, kPath, kInterface, QStringLiteral("SettingChanged"), this,
                 SLOT(_onSettingChanged(QString, QString, QDBusVariant)));
    QDBusMessage read = QDBusMessage::createMethodCall(kService, kPath, kInterface, QStringLiteral("Read"));
    read << kGroup << kKey;
    auto* watcher = new QDBusPendingCallWatcher(_bus.asyncCall(read, kTimeoutMs), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, watcher] {
        // The watcher is still emitting its own signal here, so its deletion has to wait for the
        // event loop.
        watcher->deleteLater();
        const QDBusMessage reply = watcher->reply();
        // A timeout also arrives here, as an error message, and leaves the scheme unreported.
        if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
            return;
        if (const std::optional<bool> dark = darkFromAnswer(reply.arguments().constFirst()))
            Q_EMIT darkChanged(*dark);
    });
}

void PortalColorScheme::_onSettingChanged(const QString& group, const QString& key, const QDBusVariant& value) {
    // The portal sends this signal for other settings too.
    if (group != kGroup || key != kKey)
        return;
    if (const std::optional<bool> dark = darkFromAnswer(value.variant()))
        Q_EMIT darkChanged(*dark);
}

} // namespace lumadrop
