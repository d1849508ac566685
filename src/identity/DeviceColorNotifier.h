#pragma once

#include "core/Result.h"

#include <QObject>

namespace lumadrop {

class DeviceNameUtils;

// The device colour index that screens show: 0 until the stored (or newly drawn) index has loaded,
// shortly after construction on the event loop. Unclamped, as stored.
class DeviceColorNotifier : public QObject {
    Q_OBJECT
    Q_PROPERTY(qint64 state READ state NOTIFY changed)
public:
    explicit DeviceColorNotifier(DeviceNameUtils& names, QObject* parent = nullptr);

    qint64 state() const { return _state; }

    // Publishes the index once it is stored; a store failure is returned and publishes nothing.
    // Whoever changes it also restarts discovery, which reads the colour only when it starts.
    Result<void> set(qint64 index);
    // For QML: the same, answering whether the index was stored.
    Q_INVOKABLE bool setIndex(qint64 index) { return set(index).ok(); }

Q_SIGNALS:
    void changed(qint64 previous, qint64 next);

private:
    DeviceNameUtils& _names;
    qint64 _state = 0;
};

} // namespace lumadrop
