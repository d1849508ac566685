#include "platform/linux/LinuxInterfaceAddressSource.h"

#include <QNetworkInterface>

namespace lumadrop {

QList<QHostAddress> LinuxInterfaceAddressSource::ipv4Addresses() const {
    QList<QHostAddress> found;
    for (const QNetworkInterface& networkInterface : QNetworkInterface::allInterfaces()) {
        if (!networkInterface.flags().testFlag(QNetworkInterface::IsUp))
            continue;
        for (const QNetworkAddressEntry& entry : networkInterface.addressEntries()) {
            if (entry.ip().protocol() == QAbstractSocket::IPv4Protocol)
                found.append(entry.ip());
        }
    }
    return found;
}

std::unique_ptr<InterfaceAddressSource> InterfaceAddressSource::createDefault() {
    return std::make_unique<LinuxInterfaceAddressSource>();
}

} // namespace lumadrop
