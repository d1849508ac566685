#pragma once

#include <QList>
#include <QVariantList>

namespace lumadrop {

// QML (6.4) reads a list of records only as a list of variants, each holding one record.
class VariantLists {
public:
    template <typename T>
    static QVariantList of(const QList<T>& records) {
        QVariantList list;
        list.reserve(records.size());
        for (const T& record : records)
            list.append(QVariant::fromValue(record));
        return list;
    }
};

} // namespace lumadrop
