/*
 * Holds the colour index for screens: loaded once from the event loop, then replaced after each
 * successful store.
 */
#include "identity/DeviceColorNotifier.h"

#include "core/StatePublisher.h"
#include "identity/DeviceNameUtils.h"

#include <QTimer>

namespace lumadrop {

DeviceColorNotifier::DeviceColorNotifier(DeviceNameUtils& names, QObject* parent) : QObject(parent), _names(names) {
    // Bound to this object, so the call is dropped if it is destroyed first. A failed load leaves
    // the state at 0.
    QTimer::singleShot(0, this, [this] {
        const Result<qint64> loaded = _names.getDeviceColorIndex();
        if (loaded.ok())
            StatePublisher::publish(this, _state, loaded.value());
    });
}

Result<void> DeviceColorNotifier::set(qint64 index) {
    Result<void> stored = _names.setDeviceColor(index);
    if (stored.ok())
        StatePublisher::publish(this, _state, index);
    return stored;
}

} // namespace lumadrop
