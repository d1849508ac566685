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
public:
    explicit DeviceNameNotifier(DeviceNameUtils& names, QObject* parent = nullptr);

    const QString& value() const { return _value; }

    // Publishes the name once it is stored; a store failure is returned and publishes nothing.
    // Whoever renames also restarts discovery, which reads the name only when it starts.
    Result<void> rename(const QString& name);

Q_SIGNALS:
    void changed(const QString& previous, const QString& next);

private:
    void _publish(const QString& next);

    DeviceNameUtils& _names;
    QString _value;
};

} // namespace lumadrop
