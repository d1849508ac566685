/*
 * Puts a tray item and its menu on D-Bus and passes the host's clicks and menu choices to the
 * listener. setIcon() exports both objects and asks for a bus name; the reply to that request
 * starts the registration with the watcher, so the item can appear only after setIcon() has
 * returned. Tooltip, menu and listener are taken whether or not the item is exported, so they may
 * be set first. The setters return _exported, the name reply checks it, and destroy() clears it,
 * after which setIcon() can export again.
 */
#include "platform/linux/StatusNotifierTrayIcon.h"

#include "core/Logging.h"
#include "platform/QtTrayIcon.h"
#include "platform/linux/DBusMenuExporter.h"

#include <QCoreApplication>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QImage>
#include <QtEndian>

namespace lumadrop {

namespace {

constexpr char kBusService[] = "org.freedesktop.DBus";
constexpr char kBusPath[] = "/org/freedesktop/DBus";
constexpr char kBusInterface[] = "org.freedesktop.DBus";
// RequestName's flag: fail rather than wait in line for a name someone holds.
constexpr uint kDoNotQueue = 4;
// RequestName's answer when the caller now owns the name.
constexpr uint kPrimaryOwner = 1;

// Format_ARGB32 keeps a pixel as one host-order number, while the wire wants the bytes A, R, G, B.
// The big-endian swap gives that on every machine: 0x80FF0000 is stored as 80 FF 00 00. A 22 x 22
// image takes 22 * 22 * 4 = 1936 bytes.
QList<StatusNotifierPixmap> builtInPixmaps() {
    const QImage image = QImage(QString::fromLatin1(QtTrayIcon::kBuiltInIcon)).convertToFormat(QImage::Format_ARGB32);
    // With no image the list stays empty and the host has only the icon name to go by.
    if (image.isNull())
        return {};
    StatusNotifierPixmap pixmap{image.width(), image.height(), {}};
    pixmap.argb.resize(qsizetype(image.width()) * image.height() * 4);
    auto* out = reinterpret_cast<quint32*>(pixmap.argb.data());
    for (int y = 0; y < image.height(); ++y) {
        // Rows are fetched one by one because QImage may pad them, while the output has no gaps.
        const auto* line = reinterpret_cast<const quint32*>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x)
            *out++ = qToBigEndian(line[x]);
    }
    return {pixmap};
}

} // namespace

StatusNotifierTrayIcon::StatusNotifierTrayIcon(QDBusConnection bus, QObject* parent)
    : QObject(parent)
    , _bus(std::move(bus))
    , _menu(std::make_unique<DBusMenuExporter>()) {
    // Counts up only, so a second item in process 1234 gets a name ending in -1234-2, even when
    // the first is gone.
    static int instances = 0;
    // The naming the StatusNotifierItem hosts expect: one name per item of a process.
    _serviceName =
        QStringLiteral("org.kde.StatusNotifierItem-%1-%2").arg(QCoreApplication::applicationPid()).arg(++instances);
    // Must precede the export in setIcon(): Qt D-Bus cannot marshal the pixmap and tooltip
    // properties before their types are registered.
    registerStatusNotifierTypes();
    _menu->onChosen([this](int id) {
        if (_listener.menuEntry)
            _listener.menuEntry(id);
    });
}

StatusNotifierTrayIcon::~StatusNotifierTrayIcon() { (void)destroy(0); }

QString StatusNotifierTrayIcon::iconName() const { return QString::fromLatin1(QtTrayIcon::kThemeIcon); }

StatusNotifierToolTip StatusNotifierTrayIcon::toolTip() const { return {iconName(), _pixmaps, _tooltip, {}}; }

bool StatusNotifierTrayIcon::setIcon() {
    // Already on the bus: the pixmaps are kept and the host is only told to read the icon again.
    if (_exported) {
        Q_EMIT NewIcon();
        return true;
    }
    if (!_bus.isConnected())
        return false;
    _pixmaps = builtInPixmaps();
    // Methods and signals are exported only where marked Q_SCRIPTABLE; properties are all
    // readable.
    const auto contents = QDBusConnection::ExportScriptableContents | QDBusConnection::ExportAllProperties;
    if (!_bus.registerObject(QString::fromLatin1(kItemPath), this, contents))
        return false;
    // Both objects or neither: the item's Menu property points at this path, so a failure here
    // takes the item back off.
    if (!_bus.registerObject(QString::fromLatin1(kMenuPath), _menu.get(), contents)) {
        _bus.unregisterObject(QString::fromLatin1(kItemPath));
        return false;
    }
    _exported = true;
    // The name first, then the watcher: it reads the item through that name. Neither call waits.
    const QDBusMessage request =
        QDBusMessage::createMethodCall(QString::fromLatin1(kBusService), QString::fromLatin1(kBusPath),
                                       QString::fromLatin1(kBusInterface), QStringLiteral("RequestName"))
        << _serviceName << kDoNotQueue;
    // The watcher is a child of this object, so the callback cannot run once the item is deleted.
    auto* pending = new QDBusPendingCallWatcher(_bus.asyncCall(request), this);
    connect(pending, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher* call) {
        call->deleteLater();
        const QDBusMessage reply = call->reply();
        // An error reply fails the first test, and a reply without arguments reads as 0, which is
        // not kPrimaryOwner either. setIcon() has long returned true by then, so a refusal is only
        // logged.
        if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().value(0).toUInt() != kPrimaryOwner) {
            qCInfo(lcPlatform) << "tray item: the bus name" << _serviceName << "could not be taken";
            return;
        }
        // destroy() may have run while the request was under way; the item must not be registered
        // then.
        if (_exported)
            _registerWithWatcher();
    });
    return true;
}

void StatusNotifierTrayIcon::_registerWithWatcher() {
    const QDBusMessage call = QDBusMessage::createMethodCall(
                                  QString::fromLatin1(kWatcherService), QString::fromLatin1(kWatcherPath),
                                  QString::fromLatin1(kWatcherService), QStringLiteral("RegisterStatusNotifierItem"))
                              << _serviceName;
    auto* pending = new QDBusPendingCallWatcher(_bus.asyncCall(call), this);
    connect(pending, &QDBusPendingCallWatcher::finished, this, [](QDBusPendingCallWatcher* done) {
        done->deleteLater();
        if (done->isError())
            qCInfo(lcPlatform) << "tray item: the watcher refused it:" << done->error().message();
    });
}

// The text serves as both title and tooltip, hence two signals. False means only that the item is
// not exported yet; the text is kept for when it is.
bool StatusNotifierTrayIcon::setTooltip(const QString& text) {
    _tooltip = text;
    Q_EMIT NewTitle();
    Q_EMIT NewToolTip();
    return _exported;
}

bool StatusNotifierTrayIcon::setMenu(const QList<TrayMenuEntry>& entries) {
    _menu->setEntries(entries);
    return _exported;
}

bool StatusNotifierTrayIcon::listen(Listener listener) {
    _listener = std::move(listener);
    return _exported;
}

// The host opens the exported menu itself.
void StatusNotifierTrayIcon::popUpMenu() {}

bool StatusNotifierTrayIcon::destroy(int /*waitMs*/) {
    if (!_exported)
        return true;
    _exported = false;
    _bus.unregisterObject(QString::fromLatin1(kMenuPath));
    _bus.unregisterObject(QString::fromLatin1(kItemPath));
    // Releasing the name is what tells the watcher the item is gone; nothing to wait for.
    const QDBusMessage release =
        QDBusMessage::createMethodCall(QString::fromLatin1(kBusService), QString::fromLatin1(kBusPath),
                                       QString::fromLatin1(kBusInterface), QStringLiteral("ReleaseName"))
        << _serviceName;
    return _bus.send(release);
}

// The listener is looked up when the queued call runs, so one set in the meantime gets the event.
// If this object is deleted first, Qt drops the call.
void StatusNotifierTrayIcon::_tell(Event event) {
    QMetaObject::invokeMethod(
        this,
        [this, event] {
            if (_listener.event)
                _listener.event(event);
        },
        Qt::QueuedConnection);
}

void StatusNotifierTrayIcon::Activate(int /*x*/, int /*y*/) { _tell(Event::LeftDown); }

// Does nothing, but a host that calls it gets a normal reply instead of an unknown-method error.
void StatusNotifierTrayIcon::SecondaryActivate(int /*x*/, int /*y*/) {}

void StatusNotifierTrayIcon::ContextMenu(int /*x*/, int /*y*/) { _tell(Event::RightDown); }

void StatusNotifierTrayIcon::Scroll(int /*delta*/, const QString& /*orientation*/) {}

} // namespace lumadrop
