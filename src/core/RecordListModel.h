#pragma once

#include <QAbstractListModel>
#include <QList>
#include <QMetaObject>
#include <QString>
#include <QVariant>

namespace lumadrop {

// A holder's list of records for QML views. Each new list becomes row removals, moves, inserts and
// changes against the one before (never a reset), so that views can animate what happened. Rows are
// matched by a key; a row whose key stays but whose record differs is a change. Each property of the
// record type is a role of the same name; the role "record" is the whole record.
class RecordListModel : public QAbstractListModel {
    Q_OBJECT
    Q_PROPERTY(int count READ count NOTIFY countChanged)
public:
    struct Row {
        QString key; // unique within one list
        QVariant record;
    };

    static constexpr int kRecordRole = Qt::UserRole;

    int count() const { return int(_rows.size()); }
    const QList<Row>& rows() const { return _rows; }

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    // Brings the rows to next with the fewest signals this simple walk finds.
    void setRows(const QList<Row>& next);

Q_SIGNALS:
    void countChanged();

protected:
    RecordListModel(const QMetaObject& recordType, QObject* parent);
    // Whether two records of one key show the same; plain equality unless a record type says otherwise.
    virtual bool sameRecord(const QVariant& a, const QVariant& b) const { return a == b; }

private:
    const QMetaObject& _recordType;
    QList<Row> _rows;
};

} // namespace lumadrop
