/*
 * Parses the address strings afresh on each call, so a change to the list shows up in the next
 * ipv4Addresses() result.
 */
#pragma once

#include "platform/InterfaceAddressSource.h"

#include <QStringList>

// The machine's addresses as the test sets them.
class FakeInterfaceAddressSource : public lumadrop::InterfaceAddressSource {
public:
    QList<QHostAddress> ipv4Addresses() const override {
        QList<QHostAddress> list;
        for (const QString& address : addresses)
            list.append(QHostAddress(address));
        return list;
    }
    QStringList addresses;
};
