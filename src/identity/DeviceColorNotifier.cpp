#include "identity/DeviceColorNotifier.h"

#include "identity/DeviceNameUtils.h"

#include <QTimer>

namespace lumadrop {

DeviceColorNotifier::DeviceColorNotifier(DeviceNameUtils& names, QObject* parent) : QObject(parent), _names(names) {
    QTimer::singleShot(0, this, [this] {
        const Result<qint64> loaded = _names.getDeviceColorIndex();
        if (loaded.ok())
            _publish(loaded.value());
    });
}

Result<void> DeviceColorNotifier::set(qint64 index) {
    Result<void> stored = _names.setDeviceColor(index);
    if (stored.ok())
        _publish(index);
    return stored;
}

void DeviceColorNotifier::_publish(qint64 next) {
    if (next == _value)
        return;
    const qint64 previous = std::exchange(_value, next);
    Q_EMIT changed(previous, _value);
}

} // namespace lumadrop
