/*
 * Collects the IPv4 addresses of the network interfaces that are up, in the order Qt lists them;
 * the result may be empty.
 */
#include "platform/windows/WindowsInterfaceAddressSource.h"

#include <QNetworkInterface>

namespace lumadrop {

QList<QHostAddress> WindowsInterfaceAddressSource::ipv4Addresses() const {
    QList<QHostAddress> addresses;
    for (const QNetworkInterface& interface : QNetworkInterface::allInterfaces()) {
        if (!interface.flags().testFlag(QNetworkInterface::IsUp))
            continue;
        // One interface can carry several addresses: each IPv4 one is kept, loopback included, and
        // IPv6 ones are passed over.
        for (const QNetworkAddressEntry& entry : interface.addressEntries()) {
            if (entry.ip().protocol() == QAbstractSocket::IPv4Protocol)
                addresses.append(entry.ip());
        }
    }
    return addresses;
}

std::unique_ptr<InterfaceAddressSource> InterfaceAddressSource::createDefault() {
    return std::make_unique<WindowsInterfaceAddressSource>();
}

} // namespace lumadrop
