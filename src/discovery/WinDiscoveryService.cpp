#include "discovery/WinDiscoveryService.h"

#include "core/Clock.h"
#include "core/Json.h"
#include "discovery/DiscoverySocket.h"
#include "discovery/UdpDiscoverySocket.h"
#include "identity/DeviceNameUtils.h"
#include "identity/TlsCertService.h"
#include "platform/InterfaceAddressSource.h"

#include <algorithm>

namespace lumadrop {

namespace {

using namespace DiscoveryLimits;

// Integer members of the datagram as signed values; nlohmann keeps large positive ones unsigned.
qint64 integerOf(const Json& value) {
    if (value.is_number_unsigned())
        return qint64(std::min<std::uint64_t>(value.get<std::uint64_t>(), std::uint64_t(INT64_MAX)));
    return value.get<std::int64_t>();
}

// A present member must have the expected type, else the datagram is dropped.
enum class Read { Absent, Ok, WrongType };

Read readString(const Json& object, const char* key, QString& out) {
    const auto it = object.find(key);
    if (it == object.end())
        return Read::Absent;
    if (!it->is_string())
        return Read::WrongType;
    out = QString::fromStdString(it->get<std::string>());
    return Read::Ok;
}

Read readInteger(const Json& object, const char* key, qint64& out) {
    const auto it = object.find(key);
    if (it == object.end())
        return Read::Absent;
    if (!it->is_number_integer())
        return Read::WrongType;
    out = integerOf(*it);
    return Read::Ok;
}

} // namespace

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
    if (_pendingStart) {
        if (done)
            _pendingStart->waiters.push_back(done);
        return;
    }
    auto pending = std::make_shared<Pending>();
    if (done)
        pending->waiters.push_back(done);
    _pendingStart = pending;
    _startBody([this, pending] {
        if (_pendingStart == pending)
            _pendingStart.reset();
        _finish(pending);
    });
}

void WinDiscoveryService::stop(std::function<void()> done) {
    _wanted = false;
    _requestStop(std::move(done));
}

void WinDiscoveryService::refresh(std::function<void()> done) {
    stop([this, done] { start(done); });
}

void WinDiscoveryService::recoverNetwork(std::function<void(bool ok)> done) {
    const auto report = [done] {
        if (done)
            done(true);
    };
    if (!_wanted) {
        report();
        return;
    }
    _requestStop([this, report] {
        if (_wanted)
            start(report);
        else
            report();
    });
}

void WinDiscoveryService::_requestStop(std::function<void()> done) {
    if (_pendingStop) {
        if (done)
            _pendingStop->waiters.push_back(std::move(done));
        return;
    }
    auto pending = std::make_shared<Pending>();
    if (done)
        pending->waiters.push_back(std::move(done));
    _pendingStop = pending;
    auto body = [this, pending] {
        _stopBody();
        if (_pendingStop == pending)
            _pendingStop.reset();
        _finish(pending);
    };
    if (_pendingStart)
        _pendingStart->waiters.push_back(std::move(body));
    else
        body();
}

void WinDiscoveryService::_finish(const std::shared_ptr<Pending>& pending) {
    const std::vector<std::function<void()>> waiters = std::move(pending->waiters);
    pending->waiters.clear();
    for (const auto& waiter : waiters)
        waiter();
}

void WinDiscoveryService::_startBody(std::function<void()> finished) {
    const Result<QString> name = _names.getDeviceName();
    const Result<qint64> color = _names.getDeviceColorIndex();
    if (!name.ok() || !color.ok()) {
        _teardown();
        finished();
        return;
    }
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
        if (fallback->bind(0))
            _adoptSocket(std::move(fallback));
        else
            _teardown();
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
    _emitDevices();
    _broadcastTimer = _clock.createTimer(this);
    connect(_broadcastTimer.get(), &Timer::timeout, this, &WinDiscoveryService::_announce);
    _broadcastTimer->start(kAnnounceInterval);
    _announce();
    _cleanupTimer = _clock.createTimer(this);
    connect(_cleanupTimer.get(), &Timer::timeout, this, &WinDiscoveryService::_cleanUp);
    _cleanupTimer->start(kCleanupInterval);
    _running = true;
}

void WinDiscoveryService::_stopBody() {
    _teardown();
    _deviceOrder.clear();
    _devices.clear();
    _emitDevices();
}

void WinDiscoveryService::_teardown() {
    _running = false;
    _broadcastTimer.reset();
    _cleanupTimer.reset();
    _socket.reset();
}

quint16 WinDiscoveryService::boundPort() const { return _socket ? _socket->localPort() : 0; }

void WinDiscoveryService::_collectOwnAddresses() {
    _ownAddresses.clear();
    for (const QHostAddress& address : _interfaces.ipv4Addresses()) {
        if (address.protocol() != QAbstractSocket::IPv4Protocol || address.isLoopback() || address.isLinkLocal())
            continue;
        const QString text = address.toString();
        if (!_ownAddresses.contains(text))
            _ownAddresses.append(text);
    }
}

QByteArray WinDiscoveryService::announcement() const {
    Json datagram = Json::object();
    datagram["type"] = kDatagramType;
    datagram["name"] = _ownName.toStdString();
    datagram["color"] = _ownColor;
    datagram["port"] = _options.transferPort;
    datagram["fingerprint"] = _identity.fingerprint().toStdString();
    datagram["version"] = kVersion;
    datagram["platform"] = kPlatform;
    const std::string text = datagram.dump(-1, ' ', false, Json::error_handler_t::replace);
    return QByteArray(text.data(), qsizetype(text.size()));
}

void WinDiscoveryService::_announce() {
    if (!_socket)
        return;
    const QByteArray datagram = announcement();
    const quint16 port = _options.discoveryPort;
    // Each send may fail on its own (no route to a subnet, say); the others still go out.
    _socket->send(datagram, QHostAddress(QHostAddress::Broadcast), port);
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
    const QString sourceText = isIpv4 ? QHostAddress(ipv4).toString() : source.toString();
    if (_ownAddresses.contains(sourceText))
        return;

    const Result<Json> parsed =
        JsonParser::parse(std::string_view(datagram.constData(), std::size_t(datagram.size())), kMaxDatagramJsonDepth);
    if (!parsed.ok() || !parsed->is_object())
        return;
    const Json& object = parsed.value();
    const auto type = object.find("type");
    if (type == object.end() || !type->is_string() || type->get<std::string>() != kDatagramType)
        return;

    QString name;
    if (readString(object, "name", name) == Read::WrongType)
        return;
    name = name.trimmed();
    if (name.isEmpty() || name == _ownName)
        return;

    const auto direct = object.find("direct");
    if (direct != object.end() && direct->is_boolean() && direct->get<bool>()) {
        if (!_directAddresses.contains(sourceText) && _directAddresses.size() < kMaxDirectAddresses) {
            _directAddresses.append(sourceText);
            _announce(); // the asking peer hears this device without waiting for the next tick
        }
    }

    qint64 port = _options.transferPort;
    qint64 color = 0;
    QString platform = QString::fromLatin1(kUnknownPlatform);
    QString version = QString::fromLatin1(kVersion);
    QString fingerprint;
    if (readInteger(object, "port", port) == Read::WrongType || port < 1 || port > 65535)
        return;
    if (readInteger(object, "color", color) == Read::WrongType)
        return;
    if (readString(object, "platform", platform) == Read::WrongType)
        return;
    if (readString(object, "version", version) == Read::WrongType)
        return;
    const Read fingerprintRead = readString(object, "fingerprint", fingerprint);
    if (fingerprintRead == Read::WrongType)
        return;

    LocalDevice device;
    device.name = name;
    device.ip = sourceText;
    device.port = int(port);
    device.color = int(std::clamp<qint64>(color, 0, DeviceNameUtils::kColorCount - 1));
    device.platform = platform;
    device.version = version;
    device.lastSeen = QDateTime::fromMSecsSinceEpoch(_clock.utcNowMs()).toLocalTime();
    if (fingerprintRead == Read::Ok)
        device.fingerprint = fingerprint;

    const QString key = name + QLatin1Char('@') + sourceText;
    const auto earlier = _devices.constFind(key);
    if (earlier == _devices.constEnd()) {
        if (_devices.size() >= kMaxDevices)
            return; // room again once others expire
        _deviceOrder.append(key);
        _devices.insert(key, device);
        _emitDevices();
        return;
    }
    const bool visibleChange = earlier->color != device.color || earlier->port != device.port ||
                               earlier->fingerprint != device.fingerprint || earlier->platform != device.platform;
    _devices.insert(key, device);
    if (visibleChange)
        _emitDevices();
}

void WinDiscoveryService::_cleanUp() {
    const qint64 nowMs = _clock.utcNowMs();
    const qsizetype before = _deviceOrder.size();
    _deviceOrder.removeIf([&](const QString& key) {
        // The age counts whole seconds only: 10.9 seconds is 10 and expires, 9.9 seconds is 9 and stays.
        const qint64 ageSeconds = (nowMs - _devices.value(key).lastSeen.toMSecsSinceEpoch()) / 1000;
        if (ageSeconds < kExpirySeconds)
            return false;
        _devices.remove(key);
        return true;
    });
    if (_deviceOrder.size() < before)
        _emitDevices();
}

QList<LocalDevice> WinDiscoveryService::devices() const {
    QList<LocalDevice> list;
    list.reserve(_deviceOrder.size());
    for (const QString& key : _deviceOrder)
        list.append(_devices.value(key));
    return list;
}

void WinDiscoveryService::_emitDevices() {
    // Listeners run after the emitting code has returned, never inside a receive or a stop.
    QMetaObject::invokeMethod(
        this, [this, list = devices()] { Q_EMIT devicesChanged(list); }, Qt::QueuedConnection);
}

std::optional<PeerLink> WinDiscoveryService::myLink() const {
    const QString fingerprint = _identity.fingerprint();
    if (_ownName.isEmpty() || fingerprint.isEmpty())
        return std::nullopt;
    const QStringList addresses = PeerLink::rankAddresses(_ownAddresses);
    if (addresses.isEmpty())
        return std::nullopt;
    PeerLink link;
    link.name = _ownName;
    link.colorIndex = _ownColor;
    link.port = _options.transferPort;
    link.platform = QString::fromLatin1(kPlatform);
    link.fingerprint = fingerprint;
    link.addresses = addresses;
    return link;
}

} // namespace lumadrop
