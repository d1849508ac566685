#pragma once

#include "core/Result.h"

#include <QObject>
#include <QString>

namespace lumadrop {

class DeviceNameUtils;

// The device name that screens show: empty until the stored (or newly generated) name has loaded,
// shortly after construction on the event loop.
class DeviceNameNotifier : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString state READ state NOTIFY changed)
public:
    explicit DeviceNameNotifier(DeviceNameUtils& names, QObject* parent = nullptr);

    const QString& state() const { return _state; }

    // Publishes the name once it is stored; a store failure is returned and publishes nothing.
    // Whoever renames also restarts discovery, which reads the name only when it starts.
    Result<void> rename(const QString& name);
    // For QML: the same, answering whether the name was stored.
    Q_INVOKABLE bool setName(const QString& name) { return rename(name).ok(); }

Q_SIGNALS:
    void changed(const QString& previous, const QString& next);

private:
    DeviceNameUtils& _names;
    QString _state;
};

} // namespace lumadrop
