/*
 * Presents keyed records to views and turns each new list into fine-grained model signals. An
 * update drops rows whose key is gone, then walks the new order moving, inserting or updating
 * rows, and finally trims any surplus. Structural edits sit between their begin and end calls,
 * which views rely on to keep their indexes right.
 */
#include "core/RecordListModel.h"

#include <QMetaProperty>
#include <QSet>

namespace lumadrop {

// The meta-object is kept by reference, so it must outlive the model.
RecordListModel::RecordListModel(const QMetaObject& recordType, QObject* parent)
    : QAbstractListModel(parent)
    , _recordType(recordType) {}

int RecordListModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : count(); }

QVariant RecordListModel::data(const QModelIndex& index, int role) const {
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const QVariant& record = _rows[index.row()].record;
    if (role == kRecordRole)
        return record;
    // Inverse of the numbering in roleNames(): property 0 has role kRecordRole + 1. Roles below
    // kRecordRole come out negative and are refused.
    const int property = role - kRecordRole - 1;
    if (property < 0 || property >= _recordType.propertyCount())
        return {};
    return _recordType.property(property).readOnGadget(record.constData());
}

QHash<int, QByteArray> RecordListModel::roleNames() const {
    QHash<int, QByteArray> names{{kRecordRole, QByteArrayLiteral("record")}};
    for (int i = 0; i < _recordType.propertyCount(); ++i)
        names.insert(kRecordRole + 1 + i, _recordType.property(i).name());
    return names;
}

void RecordListModel::setRows(const QList<Row>& next) {
    const qsizetype countBefore = _rows.size();
    QSet<QString> nextKeys;
    for (const Row& row : next)
        nextKeys.insert(row.key);
    // Runs backwards so that a removal does not shift the rows still to be visited.
    for (qsizetype i = _rows.size() - 1; i >= 0; --i) {
        if (nextKeys.contains(_rows[i].key))
            continue;
        beginRemoveRows({}, int(i), int(i));
        _rows.removeAt(i);
        endRemoveRows();
    }
    // Now every row left is wanted: walk the new order, bringing each row into place.
    for (qsizetype i = 0; i < next.size(); ++i) {
        if (i >= _rows.size() || _rows[i].key != next[i].key) {
            qsizetype found = -1;
            // Rows before i are already placed, so the search starts after it. Going from A, B, C
            // to C, A: B is removed above, C is found at 1 and moved to 0, and A is then in place.
            for (qsizetype j = i + 1; j < _rows.size(); ++j) {
                if (_rows[j].key == next[i].key) {
                    found = j;
                    break;
                }
            }
            if (found < 0) {
                beginInsertRows({}, int(i), int(i));
                _rows.insert(i, next[i]);
                endInsertRows();
                continue;
            }
            beginMoveRows({}, int(found), int(found), {}, int(i));
            _rows.move(found, i);
            endMoveRows();
        }
        if (!sameRecord(_rows[i].record, next[i].record)) {
            _rows[i].record = next[i].record;
            Q_EMIT dataChanged(index(int(i)), index(int(i)));
        }
    }
    // Left over only when a key came twice.
    if (_rows.size() > next.size()) {
        beginRemoveRows({}, int(next.size()), int(_rows.size() - 1));
        _rows.resize(next.size());
        endRemoveRows();
    }
    // Sent once, after the rows are final, and not when inserts and removals cancel out.
    if (_rows.size() != countBefore)
        Q_EMIT countChanged();
}

} // namespace lumadrop
