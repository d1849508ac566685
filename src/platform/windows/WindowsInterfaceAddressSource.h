#pragma once

#include "platform/InterfaceAddressSource.h"

namespace lumadrop {

// Windows lists its adapters through Qt's own interface table; nothing here needs Win32 directly.
class WindowsInterfaceAddressSource : public InterfaceAddressSource {
public:
    QList<QHostAddress> ipv4Addresses() const override;
};

} // namespace lumadrop
