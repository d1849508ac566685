#pragma once

#include <QHostAddress>
#include <QList>

#include <memory>

namespace lumadrop {

// The machine's own network addresses, as the OS lists them right now.
class InterfaceAddressSource {
public:
    virtual ~InterfaceAddressSource() = default;

    // IPv4 addresses of the interfaces that are up, in interface order; loopback and link-local
    // included (callers filter). A listing failure gives what was found before it.
    virtual QList<QHostAddress> ipv4Addresses() const = 0;

    // This OS's listing.
    static std::unique_ptr<InterfaceAddressSource> createDefault();
};

} // namespace lumadrop
