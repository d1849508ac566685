#include "identity/DeviceNameNotifier.h"

#include "core/StatePublisher.h"
#include "identity/DeviceNameUtils.h"

#include <QTimer>

namespace lumadrop {

DeviceNameNotifier::DeviceNameNotifier(DeviceNameUtils& names, QObject* parent) : QObject(parent), _names(names) {
    // Later, so the first value is observable as a change; dropped if this holder is gone by then.
    QTimer::singleShot(0, this, [this] {
        const Result<QString> loaded = _names.getDeviceName();
        if (loaded.ok())
            StatePublisher::publish(this, _state, loaded.value());
    });
}

Result<void> DeviceNameNotifier::rename(const QString& name) {
    Result<void> stored = _names.setDeviceName(name);
    if (stored.ok())
        StatePublisher::publish(this, _state, name);
    return stored;
}

} // namespace lumadrop
