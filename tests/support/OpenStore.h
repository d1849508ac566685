#pragma once

#include "storage/EncryptedStore.h"

#include <QCoreApplication>
#include <QElapsedTimer>

// Opens store and runs the event loop until it answers (at most maxWaitMs of real time). An answer
// given from inside open() is an error: callers rely on it arriving from the event loop.
inline lumadrop::Result<void> openAndWait(lumadrop::EncryptedStore& store, int maxWaitMs = 5000) {
    using lumadrop::Result;
    std::optional<Result<void>> result;
    store.open([&](Result<void> r) { result = std::move(r); });
    if (result)
        return Result<void>::failure("test_sync_callback", "open() answered before returning");
    QElapsedTimer waited;
    waited.start();
    while (!result && waited.elapsed() < maxWaitMs)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    return result ? *result : Result<void>::failure("test_no_answer", "open() never answered");
}

inline QString why(const lumadrop::Result<void>& r) {
    return r.ok() ? QString() : r.error().code + ": " + r.error().message;
}
