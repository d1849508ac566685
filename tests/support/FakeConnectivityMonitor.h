/*
 * Counts calls to start() without watching anything; the deliver methods emit the base class's
 * signals directly, whether or not it was started.
 */
#pragma once

#include "platform/ConnectivityMonitor.h"

// Connectivity changes delivered by the test.
class FakeConnectivityMonitor : public lumadrop::ConnectivityMonitor {
    Q_OBJECT
public:
    void start() override { ++starts; }
    void deliver(const QStringList& kinds) { Q_EMIT changed(kinds); }
    void deliverAddressChange() { Q_EMIT addressesChanged(); }
    int starts = 0;
};
