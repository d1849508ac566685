/*
 * Announces this device over UDP and keeps a list of the devices heard. Starting and stopping may
 * take time, so each has at most one pending operation, which later callers join as waiters. While
 * running, the service holds a socket and two timers: datagrams update the list, one timer
 * announces and the other expires devices gone silent. _deviceOrder, _devices and _heardMs share
 * their keys and must change together, as must _directAddresses and _directHeardMs. Ages come from
 * the monotonic clock, so setting the system time does not expire anything.
 */
#include "discovery/WinDiscoveryService.h"

#include "core/Clock.h"
#include "core/Logging.h"
#include "discovery/DiscoveryDatagram.h"
#include "discovery/DiscoverySocket.h"
#include "discovery/UdpDiscoverySocket.h"
#include "identity/DeviceNameUtils.h"
#include "identity/PeerFeatures.h"
#include "identity/TlsCertService.h"
#include "platform/InterfaceAddressSource.h"

#include <algorithm>

namespace lumadrop {

using namespace DiscoveryLimits;

WinDiscoveryService::WinDiscoveryService(Clock& clock, DeviceNameUtils& names, const TlsCertService& identity,
                                         const InterfaceAddressSource& interfaces, Options options,
                                         SocketFactory sockets, QObject* parent)
    : QObject(parent)
    , _clock(clock)
    , _names(names)
    , _identity(identity)
    , _interfaces(interfaces)
    , _options(options)
    , _sockets(std::move(sockets)) {}

WinDiscoveryService::~WinDiscoveryService() = default;

void WinDiscoveryService::start(std::function<void()> done) {
    // Records the latest request before any early return; callbacks that run later read it to tell
    // whether a start or a stop came last.
    _wanted = true;
    if (_running && _socket) {
        if (done)
            done();
        return;
    }
    if (_pendingStop) {
        // A stop requested after this start (and not followed by another start) wins.
        _pendingStop->waiters.push_back([this, done] {
            if (_wanted)
                start(done);
            else if (done)
                done();
        });
        return;
    }
    // A start during the bind retry joins the one under way, so no second socket is bound.
    if (_pendingStart) {
        if (done)
            _pendingStart->waiters.push_back(done);
        return;
    }
    auto pending = std::make_shared<Pending>();
    if (done)
        pending->waiters.push_back(done);
    // Stored before the body runs, because the body may finish at once. The callback clears it
    // again before the waiters run, so a waiter that calls start or stop does not join a finished
    // operation. Waiters also run after a failed start: they learn that it is over, not that it
    // worked.
    _pendingStart = pending;
    _startBody([this, pending] {
        if (_pendingStart == pending)
            _pendingStart.reset();
        _finish(pending);
    });
}

void WinDiscoveryService::stop(std::function<void()> done) {
    _wanted = false;
    _requestStop(std::move(done), true);
}

void WinDiscoveryService::refresh(std::function<void()> done) {
    // Passes through a full stop, so the list is emptied, and the start that follows reads the
    // name, colour and addresses afresh.
    stop([this, done] { start(done); });
}

void WinDiscoveryService::recoverNetwork(std::function<void(bool ok)> done) {
    const auto report = [done] {
        if (done)
            done(true);
    };
    // When discovery is not wanted there is nothing to restart, but the callback still runs so
    // that its caller can go on.
    if (!_wanted) {
        report();
        return;
    }
    // The list stays through the restart, so that a screen's choice of devices survives it.
    _requestStop(
        [this, report] {
            // Checked again here because a stop may have been requested while this one was
            // waiting; the service then stays off.
            if (_wanted) {
                start(report);
            } else {
                _dropKeptDevices();
                report();
            }
        },
        false);
}

void WinDiscoveryService::_requestStop(std::function<void()> done, bool forgetDevices) {
    if (_pendingStop) {
        // Joined requests can only add forgetting, never cancel it. The body reads the flag when
        // it runs, so a stop() that joins a waiting recovery still clears the list.
        _pendingStop->forgetDevices = _pendingStop->forgetDevices || forgetDevices;
        if (done)
            _pendingStop->waiters.push_back(std::move(done));
        return;
    }
    auto pending = std::make_shared<Pending>();
    pending->forgetDevices = forgetDevices;
    if (done)
        pending->waiters.push_back(std::move(done));
    _pendingStop = pending;
    auto body = [this, pending] {
        _stopBody(pending->forgetDevices);
        if (_pendingStop == pending)
            _pendingStop.reset();
        _finish(pending);
    };
    // A start under way may be sitting out its bind retry, and its callback would adopt a socket
    // after the teardown. The stop therefore queues behind it as a waiter and tears down once the
    // start has finished.
    if (_pendingStart)
        _pendingStart->waiters.push_back(std::move(body));
    else
        body();
}

void WinDiscoveryService::_finish(const std::shared_ptr<Pending>& pending) {
    // The waiters are moved out first, so the loop walks a list that nothing they call can change.
    // They run in the order they joined.
    const std::vector<std::function<void()>> waiters = std::move(pending->waiters);
    pending->waiters.clear();
    for (const auto& waiter : waiters)
        waiter();
}

void WinDiscoveryService::_startBody(std::function<void()> finished) {
    const Result<QString> name = _names.getDeviceName();
    const Result<qint64> color = _names.getDeviceColorIndex();
    if (!name.ok() || !color.ok()) {
        // Not passed on: discovery stays off until the next start.
        qCWarning(lcDiscovery) << "not started: the device name or colour could not be read";
        _teardown();
        _dropKeptDevices();
        finished();
        return;
    }
    // These values are a snapshot for announcements and myLink(); currentLink() reads fresh ones
    // instead.
    _ownName = name.value();
    _ownColor = color.value();
    _collectOwnAddresses();

    std::unique_ptr<DiscoverySocket> socket = _createSocket();
    if (socket->bind(_options.discoveryPort)) {
        _adoptSocket(std::move(socket));
        finished();
        return;
    }
    socket.reset();
    // Announcing still works from another port; only the announcements of others are missed.
    _clock.singleShot(kBindRetryDelay, this, [this, finished] {
        std::unique_ptr<DiscoverySocket> fallback = _createSocket();
        if (fallback->bind(0)) {
            qCWarning(lcDiscovery) << "port" << _options.discoveryPort << "is taken; announcing from another port";
            _adoptSocket(std::move(fallback));
        } else {
            qCWarning(lcDiscovery) << "not started: no UDP port could be bound";
            _teardown();
            _dropKeptDevices();
        }
        finished();
    });
}

std::unique_ptr<DiscoverySocket> WinDiscoveryService::_createSocket() const {
    if (_sockets)
        return _sockets();
    return std::make_unique<UdpDiscoverySocket>();
}

void WinDiscoveryService::_adoptSocket(std::unique_ptr<DiscoverySocket> socket) {
    _socket = std::move(socket);
    connect(_socket.get(), &DiscoverySocket::received, this, &WinDiscoveryService::_onDatagram);
    // Emitted even when empty, since the first list is what takes DiscoveredDevicesState out of
    // loading. After a recovery it carries the devices that were kept.
    _emitDevices();
    _broadcastTimer = _clock.createTimer(this);
    connect(_broadcastTimer.get(), &Timer::timeout, this, &WinDiscoveryService::_announce);
    _broadcastTimer->start(kAnnounceInterval);
    // Peers hear of this device at once instead of after the first interval of two seconds.
    _announce();
    _cleanupTimer = _clock.createTimer(this);
    connect(_cleanupTimer.get(), &Timer::timeout, this, &WinDiscoveryService::_cleanUp);
    _cleanupTimer->start(kCleanupInterval);
    _running = true;
}

void WinDiscoveryService::_stopBody(bool forgetDevices) {
    _teardown();
    if (forgetDevices)
        _clearDevices();
}

void WinDiscoveryService::_dropKeptDevices() {
    // Without a running service nothing would ever expire what a recovery kept.
    if (!_deviceOrder.isEmpty())
        _clearDevices();
}

// Direct addresses are not cleared with the devices; _announce drops the silent ones before it
// sends to them.
void WinDiscoveryService::_clearDevices() {
    _deviceOrder.clear();
    _devices.clear();
    _heardMs.clear();
    _emitDevices();
}

// Also runs after a failed start, when the pointers may already be empty and resetting them does
// nothing.
void WinDiscoveryService::_teardown() {
    _running = false;
    _broadcastTimer.reset();
    _cleanupTimer.reset();
    _socket.reset();
}

quint16 WinDiscoveryService::boundPort() const { return _socket ? _socket->localPort() : 0; }

void WinDiscoveryService::_collectOwnAddresses() { _ownAddresses = _usableAddresses(); }

QStringList WinDiscoveryService::_usableAddresses() const {
    QStringList addresses;
    for (const QHostAddress& address : _interfaces.ipv4Addresses()) {
        // Loopback and link-local (169.254.x.x) addresses are of no use to a peer elsewhere on the
        // network. The result serves both for announcing and for links.
        if (address.protocol() != QAbstractSocket::IPv4Protocol || address.isLoopback() || address.isLinkLocal())
            continue;
        const QString text = address.toString();
        // An address reported twice is kept once, so its subnet does not get the same announcement
        // twice.
        if (!addresses.contains(text))
            addresses.append(text);
    }
    return addresses;
}

// direct keeps its default of false, so the datagram has no "direct" member. The fingerprint is
// read on each call, unlike the name and colour.
QByteArray WinDiscoveryService::announcement() const {
    DiscoveryAnnouncement own;
    own.name = _ownName;
    own.color = _ownColor;
    own.port = _options.transferPort;
    own.fingerprint = _identity.fingerprint();
    own.version = QString::fromLatin1(kVersion);
    own.platform = QString::fromLatin1(kPlatform);
    own.features = PeerFeatures::ours();
    return DiscoveryDatagram::encode(own);
}

// Switching off silences the sends only: the socket keeps listening and devices keep expiring.
// Switching on announces without waiting for the timer, and repeating the current value sends
// nothing.
void WinDiscoveryService::setAnnouncing(bool announcing) {
    if (announcing == _announcing)
        return;
    _announcing = announcing;
    if (_announcing)
        _announce();
}

void WinDiscoveryService::_announce() {
    if (!_socket || !_announcing)
        return;
    const QByteArray datagram = announcement();
    const quint16 port = _options.discoveryPort;
    // Each send may fail on its own (no route to a subnet, say); the others still go out.
    _socket->send(datagram, QHostAddress(QHostAddress::Broadcast), port);
    // Pruning just before the unicasts means that an address which expired since the last cleanup
    // gets no further datagram.
    _dropSilentDirectAddresses();
    for (const QString& address : std::as_const(_directAddresses))
        _socket->send(datagram, QHostAddress(address), port);
    // No netmask is consulted: a /24 is assumed, the common home and office network.
    for (const QString& address : std::as_const(_ownAddresses)) {
        const QStringList parts = address.split(QLatin1Char('.'));
        if (parts.size() != 4)
            continue;
        const QString subnetBroadcast = parts.mid(0, 3).join(QLatin1Char('.')) + QStringLiteral(".255");
        _socket->send(datagram, QHostAddress(subnetBroadcast), port);
    }
}

void WinDiscoveryService::_onDatagram(const QByteArray& datagram, const QHostAddress& source) {
    if (source.isLoopback())
        return;
    bool isIpv4 = false;
    const quint32 ipv4 = source.toIPv4Address(&isIpv4);
    // An IPv4 sender can show up as an IPv4-mapped IPv6 address. Reducing both to dotted form lets
    // the text match _ownAddresses and gives each sender one key.
    const QString sourceText = isIpv4 ? QHostAddress(ipv4).toString() : source.toString();
    if (_ownAddresses.contains(sourceText))
        return;

    const std::optional<DiscoveryAnnouncement> read = DiscoveryDatagram::decode(datagram);
    // A datagram with this device's own name is ignored whatever its source, which also covers an
    // own address that _ownAddresses does not hold.
    if (!read || read->name == _ownName)
        return;

    // Once an address is held, any announcement accepted from it renews its place, whether or not
    // the direct flag is set.
    if (_directAddresses.contains(sourceText)) {
        _directHeardMs.insert(sourceText, _clock.monotonicNowMs());
    } else if (read->direct) {
        // Only a silent address makes way: a burst of forged requests cannot push out one still heard.
        _dropSilentDirectAddresses();
        if (_directAddresses.size() < kMaxDirectAddresses) {
            _directAddresses.append(sourceText);
            _directHeardMs.insert(sourceText, _clock.monotonicNowMs());
            _announce(); // the asking peer hears this device without waiting for the next tick
        }
    }

    LocalDevice device;
    device.name = read->name;
    device.ip = sourceText;
    device.port = read->port;
    device.color = int(read->color);
    device.platform = read->platform;
    device.version = read->version;
    // lastSeen takes the wall clock, while expiry goes by the monotonic times in _heardMs.
    device.lastSeen = QDateTime::fromMSecsSinceEpoch(_clock.utcNowMs()).toLocalTime();
    device.fingerprint = read->fingerprint;
    device.features = read->features;

    // One name at two addresses makes two entries, and a renamed device appears as a new entry
    // while its old one expires.
    const QString key = device.name + QLatin1Char('@') + sourceText;
    const auto earlier = _devices.constFind(key);
    if (earlier == _devices.constEnd()) {
        if (_devices.size() >= kMaxDevices)
            return; // room again once others expire
        _deviceOrder.append(key);
        _devices.insert(key, device);
        _heardMs.insert(key, _clock.monotonicNowMs());
        _emitDevices();
        return;
    }
    // Compared before the insert below overwrites the entry that earlier refers to. Version,
    // features and lastSeen are stored without a new list; lastSeen moves with each announcement,
    // so counting it would emit a list every two seconds for each peer.
    const bool visibleChange = earlier->color != device.color || earlier->port != device.port ||
                               earlier->fingerprint != device.fingerprint || earlier->platform != device.platform;
    _devices.insert(key, device);
    _heardMs.insert(key, _clock.monotonicNowMs());
    if (visibleChange)
        _emitDevices();
}

void WinDiscoveryService::_cleanUp() {
    const qint64 nowMs = _clock.monotonicNowMs();
    const qsizetype before = _deviceOrder.size();
    // The predicate erases the key from both maps as the list drops it, which keeps the three in
    // step; the remaining devices keep their order.
    _deviceOrder.removeIf([&](const QString& key) {
        // The age counts whole seconds only: 10.9 seconds is 10 and expires, 9.9 seconds is 9 and stays.
        const qint64 ageSeconds = (nowMs - _heardMs.value(key)) / 1000;
        if (ageSeconds < kExpirySeconds)
            return false;
        _devices.remove(key);
        _heardMs.remove(key);
        return true;
    });
    // A tick that expires nothing emits nothing.
    if (_deviceOrder.size() < before)
        _emitDevices();
    _dropSilentDirectAddresses();
}

void WinDiscoveryService::_dropSilentDirectAddresses() {
    // A forged "direct" request must not turn this device into a reflector: the same whole-second rule
    // as for devices.
    const qint64 monotonicMs = _clock.monotonicNowMs();
    _directAddresses.removeIf([&](const QString& address) {
        if ((monotonicMs - _directHeardMs.value(address)) / 1000 < kExpirySeconds)
            return false;
        _directHeardMs.remove(address);
        return true;
    });
}

QList<LocalDevice> WinDiscoveryService::devices() const {
    QList<LocalDevice> list;
    list.reserve(_deviceOrder.size());
    // Devices come in the order they were first heard, and an update does not move one.
    for (const QString& key : _deviceOrder)
        list.append(_devices.value(key));
    return list;
}

void WinDiscoveryService::_emitDevices() {
    // Listeners run after the emitting code has returned, never inside a receive or a stop.
    QMetaObject::invokeMethod(
        this, [this, list = devices()] { Q_EMIT devicesChanged(list); }, Qt::QueuedConnection);
}

// Yields nothing until a start has read the device name.
std::optional<PeerLink> WinDiscoveryService::myLink() const { return _link(_ownName, _ownColor, _ownAddresses); }

// Depends on no earlier start, so it also works while discovery is off and reflects a changed name
// or network.
std::optional<PeerLink> WinDiscoveryService::currentLink() const {
    const Result<QString> name = _names.getDeviceName();
    const Result<qint64> color = _names.getDeviceColorIndex();
    if (!name.ok() || !color.ok())
        return std::nullopt;
    return _link(name.value(), color.value(), _usableAddresses());
}

std::optional<PeerLink> WinDiscoveryService::_link(const QString& name, qint64 color,
                                                   const QStringList& ownAddresses) const {
    const QString fingerprint = _identity.fingerprint();
    if (name.isEmpty() || fingerprint.isEmpty())
        return std::nullopt;
    // Ranking puts the best address first, which is the one SendTargetResolver::deviceFromLink
    // uses. With no address to offer there is no link.
    const QStringList addresses = PeerLink::rankAddresses(ownAddresses);
    if (addresses.isEmpty())
        return std::nullopt;
    PeerLink link;
    link.name = name;
    link.colorIndex = color;
    link.port = _options.transferPort;
    link.platform = QString::fromLatin1(kPlatform);
    link.fingerprint = fingerprint;
    link.addresses = addresses;
    link.features = PeerFeatures::ours();
    return link;
}

} // namespace lumadrop
