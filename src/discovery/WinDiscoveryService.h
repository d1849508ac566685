#pragma once

#include "discovery/DiscoveryLimits.h"
#include "identity/LocalDevice.h"
#include "identity/PeerLink.h"
#include "protocol/ProtocolPorts.h"

#include <QHash>
#include <QHostAddress>
#include <QList>
#include <QObject>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace lumadrop {

class Clock;
class DeviceNameUtils;
class DiscoverySocket;
class InterfaceAddressSource;
class Timer;
class TlsCertService;

// Finds other copies on the local network: announces this device every two seconds by UDP broadcast,
// listens for the announcements of others and keeps the devices heard in the last ten seconds.
// "Heard" counts on the monotonic clock, which stands still while the machine sleeps: after a wake the
// devices heard just before it get the usual time to be heard again.
//
// Start and stop are asynchronous and serialise through one pending start and one pending stop, so
// they may be called at any time and in any order; the last of start() and stop() decides whether
// the service ends up running.
class WinDiscoveryService : public QObject {
    Q_OBJECT
public:
    struct Options {
        quint16 discoveryPort = ProtocolPorts::kDiscoveryPort; // bound, and announced to
        quint16 transferPort = ProtocolPorts::kTransferPort;   // announced in the datagram
    };
    using SocketFactory = std::function<std::unique_ptr<DiscoverySocket>()>;

    // An empty socket factory gives real UDP sockets.
    WinDiscoveryService(Clock& clock, DeviceNameUtils& names, const TlsCertService& identity,
                        const InterfaceAddressSource& interfaces, Options options, SocketFactory sockets = {},
                        QObject* parent = nullptr);
    ~WinDiscoveryService() override;

    // Each calls done once the operation it joined has finished; a failed start still finishes
    // (the service then stays stopped and a later start, refresh or recovery tries again).
    void start(std::function<void()> done = {});
    void stop(std::function<void()> done = {});
    // A stop and a start: the list empties in between and fills again as devices announce.
    void refresh(std::function<void()> done = {});
    // Restarts a wanted service so that addresses and socket are taken anew; does nothing otherwise.
    // The list is kept throughout: devices still heard stay where they are, the others expire as usual
    // (a restart that fails empties it, since nothing would expire them then). Reports true when
    // finished: discovery failures are never passed on.
    void recoverNetwork(std::function<void(bool ok)> done = {});

    // This device's link, or none while name, fingerprint or a usable address is missing.
    std::optional<PeerLink> myLink() const;
    // The same link from the name, colour and addresses as they are now, also while stopped (a start
    // reads them only once).
    std::optional<PeerLink> currentLink() const;
    // The devices heard, in the order their keys were first entered.
    QList<LocalDevice> devices() const;

    // Whether this device announces itself; listening goes on either way. The app turns it off while
    // its transfer server cannot answer, so that peers are not sent to a device that would refuse them.
    // Turned on while running, it announces at once.
    void setAnnouncing(bool announcing);
    bool isAnnouncing() const { return _announcing; }

    bool isRunning() const { return _running; }
    bool isWanted() const { return _wanted; }
    bool isStarting() const { return bool(_pendingStart); }
    bool isStopping() const { return bool(_pendingStop); }
    // The bound UDP port (the discovery port, or a system-chosen one after the fallback); 0 without socket.
    quint16 boundPort() const;
    const QString& ownName() const { return _ownName; }
    qint64 ownColor() const { return _ownColor; }
    const QStringList& ownAddresses() const { return _ownAddresses; }
    const QStringList& directAddresses() const { return _directAddresses; }

    // The datagram this device announces, as it would go out now.
    QByteArray announcement() const;

Q_SIGNALS:
    // A new device list, delivered from the event loop after the change that caused it.
    void devicesChanged(const QList<LocalDevice>& devices);

private:
    // Callbacks waiting for one start or stop to finish.
    struct Pending {
        std::vector<std::function<void()>> waiters;
        // A stop clears the list unless every request it joined was a recovery's.
        bool forgetDevices = false;
    };

    void _requestStop(std::function<void()> done, bool forgetDevices);
    void _startBody(std::function<void()> finished);
    void _adoptSocket(std::unique_ptr<DiscoverySocket> socket);
    void _stopBody(bool forgetDevices);
    void _teardown();
    void _dropKeptDevices();
    void _clearDevices();
    static void _finish(const std::shared_ptr<Pending>& pending);
    std::unique_ptr<DiscoverySocket> _createSocket() const;

    void _collectOwnAddresses();
    QStringList _usableAddresses() const;
    std::optional<PeerLink> _link(const QString& name, qint64 color, const QStringList& addresses) const;
    void _announce();
    void _onDatagram(const QByteArray& datagram, const QHostAddress& source);
    void _cleanUp();
    void _dropSilentDirectAddresses();
    void _emitDevices();

    Clock& _clock;
    DeviceNameUtils& _names;
    const TlsCertService& _identity;
    const InterfaceAddressSource& _interfaces;
    Options _options;
    SocketFactory _sockets;

    std::unique_ptr<DiscoverySocket> _socket;
    std::unique_ptr<Timer> _broadcastTimer;
    std::unique_ptr<Timer> _cleanupTimer;
    bool _running = false;
    bool _wanted = false;
    bool _announcing = true;
    std::shared_ptr<Pending> _pendingStart;
    std::shared_ptr<Pending> _pendingStop;
    QString _ownName;
    qint64 _ownColor = 0;
    QStringList _ownAddresses;
    // Keys in first-entered order beside the records they name.
    QStringList _deviceOrder;
    QHash<QString, LocalDevice> _devices;
    // Monotonic time each device was last heard, by key; what expiry counts from.
    QHash<QString, qint64> _heardMs;
    QStringList _directAddresses;
    // Monotonic time of the last datagram from each direct address.
    QHash<QString, qint64> _directHeardMs;
};

} // namespace lumadrop
