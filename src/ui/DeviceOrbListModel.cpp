/*
 * Wraps each orb as a row with its ip as the key; two records count as the same only when every
 * field is equal.
 */
#include "ui/DeviceOrbListModel.h"

namespace lumadrop {

DeviceOrbListModel::DeviceOrbListModel(QObject* parent) : RecordListModel(DeviceOrbRow::staticMetaObject, parent) {}

void DeviceOrbListModel::show(const QList<DeviceOrbRow>& orbs) {
    QList<Row> rows;
    rows.reserve(orbs.size());
    for (const DeviceOrbRow& orb : orbs)
        rows.append({orb.ip, QVariant::fromValue(orb)});
    setRows(rows);
}

bool DeviceOrbListModel::sameRecord(const QVariant& a, const QVariant& b) const {
    return a.value<DeviceOrbRow>() == b.value<DeviceOrbRow>();
}

} // namespace lumadrop
