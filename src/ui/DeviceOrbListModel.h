#pragma once

#include "core/RecordListModel.h"
#include "ui/DeviceOrbRow.h"

#include <QtQml/qqmlregistration.h>

namespace lumadrop {

// The transfer page's device row: one DeviceOrbRow per shown device, keyed by address. A change updates
// the rows in place, so delegates (and the keyboard focus, the waiting spinners and the progress rings in
// them) live as long as their device is shown.
class DeviceOrbListModel : public RecordListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("the transfer page's controller owns it")
    // The base's count, declared again for QML tools that only see this module's types.
    Q_PROPERTY(int count READ count NOTIFY countChanged)
public:
    explicit DeviceOrbListModel(QObject* parent = nullptr);

    void show(const QList<DeviceOrbRow>& orbs);

protected:
    bool sameRecord(const QVariant& a, const QVariant& b) const override;
};

} // namespace lumadrop
