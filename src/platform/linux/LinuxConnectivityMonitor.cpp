/*
 * Turns kernel and Qt network events into two signals, one for the kinds of connection and one for
 * the IPv4 addresses. start() takes a first snapshot and subscribes; each event afterwards leads
 * to _check(), which reads the interfaces anew and compares them with _last and _lastAddresses.
 * The events serve only as a wake-up and their content is not looked at, so several of them for
 * one change do no harm.
 */
#include "platform/linux/LinuxConnectivityMonitor.h"

#include <QNetworkInformation>
#include <QNetworkInterface>
#include <QSocketNotifier>

#include <linux/netlink.h>
#include <linux/rtnetlink.h>
#include <sys/socket.h>
#include <unistd.h>

namespace lumadrop {

LinuxConnectivityMonitor::LinuxConnectivityMonitor(QObject* parent) : ConnectivityMonitor(parent) {}

LinuxConnectivityMonitor::~LinuxConnectivityMonitor() {
    if (_netlinkFd >= 0)
        ::close(_netlinkFd);
}

void LinuxConnectivityMonitor::start() {
    if (_started)
        return;
    _started = true;
    // Taken before listening starts: a change in between differs from this baseline and is
    // reported at the next check. Nothing is emitted for the starting state itself.
    _last = currentKinds();
    _lastAddresses = currentAddresses();

    _netlinkFd = ::socket(AF_NETLINK, SOCK_RAW | SOCK_CLOEXEC | SOCK_NONBLOCK, NETLINK_ROUTE);
    if (_netlinkFd >= 0) {
        sockaddr_nl address{};
        address.nl_family = AF_NETLINK;
        // With these two groups, a change of an IPv6 address alone brings no message.
        address.nl_groups = RTMGRP_LINK | RTMGRP_IPV4_IFADDR;
        if (::bind(_netlinkFd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) {
            _notifier = new QSocketNotifier(_netlinkFd, QSocketNotifier::Read, this);
            connect(_notifier, &QSocketNotifier::activated, this, [this] { _drainNetlink(); });
        } else {
            ::close(_netlinkFd);
            _netlinkFd = -1;
        }
    }

    if (QNetworkInformation::loadDefaultBackend()) {
        if (QNetworkInformation* info = QNetworkInformation::instance()) {
            connect(info, &QNetworkInformation::reachabilityChanged, this, [this] { _check(); });
            connect(info, &QNetworkInformation::transportMediumChanged, this, [this] { _check(); });
        }
    }
}

void LinuxConnectivityMonitor::_drainNetlink() {
    char buffer[8192];
    // Emptied to the end, or the notifier would fire again for the rest; a burst of messages thus
    // costs one check.
    while (::recv(_netlinkFd, buffer, sizeof buffer, MSG_DONTWAIT) > 0) {
    }
    _check();
}

void LinuxConnectivityMonitor::_check() {
    QStringList addresses = currentAddresses();
    const bool addressesMoved = addresses != _lastAddresses;
    // Each snapshot is stored before its signal goes out, so a slot that leads back here finds
    // nothing new and does not repeat the signal.
    _lastAddresses = std::move(addresses);
    QStringList kinds = currentKinds();
    if (kinds != _last) {
        _last = kinds;
        Q_EMIT changed(kinds);
    }
    // Moving between two Wi-Fi networks can leave the kinds at wifi and change only the address,
    // which then sends this signal alone.
    if (addressesMoved)
        Q_EMIT addressesChanged();
}

QStringList LinuxConnectivityMonitor::currentAddresses() {
    QStringList addresses;
    const QList<QNetworkInterface> interfaces = QNetworkInterface::allInterfaces();
    for (const QNetworkInterface& interface : interfaces) {
        const auto flags = interface.flags();
        if (!(flags & QNetworkInterface::IsUp) || (flags & QNetworkInterface::IsLoopBack))
            continue;
        for (const QNetworkAddressEntry& entry : interface.addressEntries()) {
            if (entry.ip().protocol() == QAbstractSocket::IPv4Protocol)
                addresses.append(entry.ip().toString());
        }
    }
    // Sorted because _check() compares whole lists, where a mere change of interface order would
    // look like a move.
    addresses.sort();
    return addresses;
}

QStringList LinuxConnectivityMonitor::currentKinds() {
    QStringList kinds;
    const QList<QNetworkInterface> interfaces = QNetworkInterface::allInterfaces();
    for (const QNetworkInterface& interface : interfaces) {
        const auto flags = interface.flags();
        // Stricter than currentAddresses(): an interface that is up but not running, such as one
        // with its cable pulled, has no kind here though its address may still be listed there.
        if (!(flags & QNetworkInterface::IsUp) || !(flags & QNetworkInterface::IsRunning) ||
            (flags & QNetworkInterface::IsLoopBack))
            continue;
        const QList<QNetworkAddressEntry> entries = interface.addressEntries();
        const bool hasIpv4 = std::any_of(entries.begin(), entries.end(), [](const QNetworkAddressEntry& entry) {
            return entry.ip().protocol() == QAbstractSocket::IPv4Protocol;
        });
        if (!hasIpv4)
            continue;
        QString kind;
        switch (interface.type()) {
        case QNetworkInterface::Ethernet:
            kind = QStringLiteral("ethernet");
            break;
        case QNetworkInterface::Wifi:
            kind = QStringLiteral("wifi");
            break;
        case QNetworkInterface::Virtual:
            kind = QStringLiteral("vpn");
            break;
        case QNetworkInterface::Phonet:
        case QNetworkInterface::Ieee80216:
            kind = QStringLiteral("mobile");
            break;
        default:
            kind = QStringLiteral("other");
            break;
        }
        if (!kinds.contains(kind))
            kinds.append(kind);
    }
    kinds.sort();
    // Also reached when the links that are up have no IPv4 address.
    if (kinds.isEmpty())
        kinds.append(QStringLiteral("none"));
    return kinds;
}

std::unique_ptr<ConnectivityMonitor> ConnectivityMonitor::createDefault() {
    return std::make_unique<LinuxConnectivityMonitor>();
}

} // namespace lumadrop
