#include "identity/DeviceNameNotifier.h"

#include "identity/DeviceNameUtils.h"

#include <QTimer>

namespace lumadrop {

DeviceNameNotifier::DeviceNameNotifier(DeviceNameUtils& names, QObject* parent) : QObject(parent), _names(names) {
    // Later, so the first value is observable as a change; dropped if this holder is gone by then.
    QTimer::singleShot(0, this, [this] {
        const Result<QString> loaded = _names.getDeviceName();
        if (loaded.ok())
            _publish(loaded.value());
    });
}

Result<void> DeviceNameNotifier::rename(const QString& name) {
    Result<void> stored = _names.setDeviceName(name);
    if (stored.ok())
        _publish(name);
    return stored;
}

void DeviceNameNotifier::_publish(const QString& next) {
    if (next == _value)
        return;
    const QString previous = std::exchange(_value, next);
    Q_EMIT changed(previous, _value);
}

} // namespace lumadrop
