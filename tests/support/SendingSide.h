/*
 * Combines identity B, a device name store and a batch notifier built on both, under the device
 * name "Sender B".
 */
#pragma once

#include "SenderB.h"
#include "core/Clock.h"
#include "identity/DeviceNameUtils.h"
#include "send/WinSendBatchNotifier.h"
#include "storage/InMemoryPreferencesStore.h"

// A sender with its own name store, sending from identity B.
struct SendingSide {
    explicit SendingSide(lumadrop::Clock& clock)
        : identity(clock)
        , names(preferences)
        , notifier(*identity.identity, clock, *identity.cancels, names) {
        names.setDeviceName(QStringLiteral("Sender B"));
    }
    // Members are initialised in this order: notifier takes identity's and names' objects, so it
    // must come after them.
    SenderB identity;
    lumadrop::InMemoryPreferencesStore preferences;
    lumadrop::DeviceNameUtils names;
    lumadrop::WinSendBatchNotifier notifier;
};
