/*
 * Declares the address source that reports IPv4 addresses through Qt's interface list.
 */
#pragma once

#include "platform/InterfaceAddressSource.h"

namespace lumadrop {

class LinuxInterfaceAddressSource : public InterfaceAddressSource {
public:
    QList<QHostAddress> ipv4Addresses() const override;
};

} // namespace lumadrop
