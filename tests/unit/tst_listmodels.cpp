/*
 * Checks that the two list models, for found devices and for sends, announce a new list as small
 * row operations instead of a reset. Short strings such as "a b* c" describe the lists: devicesOf
 * and batchOf turn them into records, rowsOf into rows, and setRows hands them to the model, whose
 * signals OperationLog writes down as text to compare. A second test leaves setRows alone and
 * sends an announcement through the fake network, so the change has to reach the model by way of
 * its holder.
 */
#include "FakeDiscoveryNetwork.h"
#include "FakeInterfaceAddressSource.h"
#include "core/VirtualClock.h"
#include "discovery/DeviceListModel.h"
#include "discovery/DiscoveredDevicesState.h"
#include "discovery/WinDiscoveryService.h"
#include "identity/DeviceNameUtils.h"
#include "identity/TlsCertService.h"
#include "send/DeviceSendListModel.h"
#include "send/PeerCancelNotifier.h"
#include "send/WinSendBatchNotifier.h"
#include "storage/InMemoryEncryptedStore.h"
#include "storage/InMemoryPreferencesStore.h"

#include <QAbstractItemModelTester>
#include <QtTest>

#include <memory>

using namespace lumadrop;

namespace {

// The holders behind both list models, idle: nothing here touches a network.
struct Holders {
    // Members are created from top to bottom and the later ones are built from the earlier, as
    // names is from preferences and batch from cancels, so this order has to stay. A model made
    // from these holders is declared after them, so that it is destroyed first.
    VirtualClock clock;
    InMemoryPreferencesStore preferences;
    DeviceNameUtils names{preferences};
    InMemoryEncryptedStore secrets;
    TlsCertService identity{secrets, clock};
    FakeInterfaceAddressSource interfaces;
    FakeDiscoveryNetwork network;
    // The factory makes the service open its connections on the fake network, where followsHolders
    // delivers its packet.
    WinDiscoveryService discovery{
        clock, names, identity, interfaces, WinDiscoveryService::Options{}, network.factory()};
    DiscoveredDevicesState devices{discovery};
    PeerCancelNotifier cancels{identity, clock};
    WinSendBatchNotifier batch{identity, clock, cancels, names};
};

// "a b* c": one device per letter, in that order; a star changes a field that is not part of the key.
QList<LocalDevice> devicesOf(const QString& layout) {
    QList<LocalDevice> devices;
    for (const QString& token : layout.split(u' ', Qt::SkipEmptyParts)) {
        LocalDevice device;
        device.name = token.left(1);
        device.ip = QStringLiteral("10.0.0.%1").arg(token.at(0).unicode());
        device.port = 53318;
        device.color = token.endsWith(u'*') ? 3 : 0;
        devices.append(device);
    }
    return devices;
}

// The star is cut off before the device is built, so here it does not change the colour but the
// state of the send: half done instead of fresh. That makes one layout string mean the same row
// operations for both models.
WinSendBatchState batchOf(const QString& layout) {
    WinSendBatchState state;
    for (const QString& token : layout.split(u' ', Qt::SkipEmptyParts)) {
        LocalDevice device = devicesOf(token.left(1)).first();
        WinDeviceSend send = WinDeviceSend::fresh(device);
        if (token.endsWith(u'*'))
            send = send.copyWith({.phase = WinDeviceSendPhase::Sending, .progress = 0.5});
        state.sends.append(send);
    }
    return state;
}

// Every row operation the model announces, in order: "remove 1; move 2->0; insert 1; change 2".
class OperationLog {
public:
    // The connections last as long as the model and hold a pointer to this log, so the log must
    // not be copied in its place, and the model must not change once the log is gone.
    explicit OperationLog(QAbstractItemModel& model) {
        // A range of several rows is written "remove 1-2", so a model that removes rows singly and
        // one that removes them together give different texts.
        QObject::connect(&model, &QAbstractItemModel::rowsRemoved, [this](const QModelIndex&, int first, int last) {
            add(QStringLiteral("remove %1").arg(first) + (last > first ? QStringLiteral("-%1").arg(last) : QString()));
        });
        QObject::connect(&model, &QAbstractItemModel::rowsInserted,
                         [this](const QModelIndex&, int first, int) { add(QStringLiteral("insert %1").arg(first)); });
        // The target is Qt's destination row, counted before the move. For a move towards the
        // front it is also the final row: "move 2->0" puts the third row first.
        QObject::connect(&model, &QAbstractItemModel::rowsMoved,
                         [this](const QModelIndex&, int start, int, const QModelIndex&, int row) {
                             add(QStringLiteral("move %1->%2").arg(start).arg(row));
                         });
        QObject::connect(&model, &QAbstractItemModel::dataChanged, [this](const QModelIndex& top, const QModelIndex&) {
            add(QStringLiteral("change %1").arg(top.row()));
        });
        // No row of the table expects this word, so a model that falls back on a reset fails.
        QObject::connect(&model, &QAbstractItemModel::modelReset, [this] { add(QStringLiteral("reset")); });
    }
    QString text() const { return _entries.join(QStringLiteral("; ")); }
    void clear() { _entries.clear(); }

private:
    void add(const QString& entry) { _entries.append(entry); }
    QStringList _entries;
};

// Searches the role by its name and gets -1 when there is none, which yields an invalid value and
// leads to the record instead.
QStringList namesIn(const RecordListModel& model) {
    QStringList names;
    const int role = model.roleNames().key("name", -1);
    for (int row = 0; row < model.rowCount(); ++row) {
        const QVariant name = model.data(model.index(row), role);
        // The send model has no name role: its rows are devices inside sends.
        names.append(
            name.isValid()
                ? name.toString()
                : model.data(model.index(row), RecordListModel::kRecordRole).value<WinDeviceSend>().device.name);
    }
    return names;
}

} // namespace

class ListModelsTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void rowOperations_data() {
        QTest::addColumn<QString>("before");
        QTest::addColumn<QString>("after");
        QTest::addColumn<QString>("operations");
        QTest::newRow("first list") << ""
                                    << "a b"
                                    << "insert 0; insert 1";
        QTest::newRow("appended") << "a b"
                                  << "a b c"
                                  << "insert 2";
        QTest::newRow("removed in the middle") << "a b c"
                                               << "a c"
                                               << "remove 1";
        QTest::newRow("changed in place") << "a b"
                                          << "a b*"
                                          << "change 1";
        QTest::newRow("moved to the front") << "a b c"
                                            << "c a b"
                                            << "move 2->0";
        // Traced: removing row 1 leaves "a c", moving row 1 to 0 gives "c a", inserting at 1 gives
        // "c d a", and the changed "a" is then row 2. Each number refers to the list as the steps
        // before it left it.
        QTest::newRow("all at once") << "a b c"
                                     << "c d a*"
                                     << "remove 1; move 1->0; insert 1; change 2";
        // Removal runs from the back, so the rows still to be removed keep their numbers.
        QTest::newRow("emptied") << "a b"
                                 << ""
                                 << "remove 1; remove 0";
        // A list equal to the old one must cause no signal at all, even though its records are new
        // objects.
        QTest::newRow("nothing new") << "a b*"
                                     << "a b*"
                                     << "";
    }

    // Both list models turn a new list into the same row operations; the views' consistency rules
    // hold throughout.
    void rowOperations() {
        QFETCH(QString, before);
        QFETCH(QString, after);
        QFETCH(QString, operations);
        Holders holders;
        DeviceListModel devices(holders.devices);
        DeviceSendListModel sends(holders.batch);
        // The testers check the model's answers at each signal and report a broken rule as a test
        // failure. They are attached before the first rows arrive, so filling an empty model is
        // checked too.
        QAbstractItemModelTester devicesTester(&devices, QAbstractItemModelTester::FailureReportingMode::QtTest);
        QAbstractItemModelTester sendsTester(&sends, QAbstractItemModelTester::FailureReportingMode::QtTest);

        devices.setRows(DeviceListModel::rowsOf(DiscoveredDevices{false, devicesOf(before)}));
        sends.setRows(DeviceSendListModel::rowsOf(batchOf(before)));
        // Attached after the first fill, so the log holds just the steps from the old list to the
        // new one.
        OperationLog deviceLog(devices);
        OperationLog sendLog(sends);
        QSignalSpy deviceCount(&devices, &RecordListModel::countChanged);

        devices.setRows(DeviceListModel::rowsOf(DiscoveredDevices{false, devicesOf(after)}));
        sends.setRows(DeviceSendListModel::rowsOf(batchOf(after)));

        QCOMPARE(deviceLog.text(), operations);
        QCOMPARE(sendLog.text(), operations);
        const QStringList expected = QString(after).remove(u'*').split(u' ', Qt::SkipEmptyParts);
        QCOMPARE(namesIn(devices), expected);
        QCOMPARE(namesIn(sends), expected);
        // The count is announced once per new list and only if it differs: "emptied" removes two
        // rows but signals once, while "all at once" goes from 3 rows to 3 and stays silent.
        QCOMPARE(deviceCount.size(), devicesOf(before).size() == devicesOf(after).size() ? 0 : 1);
        for (int row = 0; row < devices.rowCount(); ++row) {
            // The names alone would not show whether a starred row got its new content, so the
            // records are compared as well.
            QCOMPARE(devices.data(devices.index(row), RecordListModel::kRecordRole).value<LocalDevice>().color,
                     devicesOf(after).at(row).color);
            QCOMPARE(sends.data(sends.index(row), RecordListModel::kRecordRole).value<WinDeviceSend>(),
                     batchOf(after).sends.at(row));
        }
    }

    // The models follow their holders' changes without being told.
    void followsHolders() {
        Holders holders;
        DeviceListModel devices(holders.devices);
        DeviceSendListModel sends(holders.batch);
        QCOMPARE(devices.rowCount(), 0);
        QCOMPARE(sends.rowCount(), 0);
        QCOMPARE(devices.roleNames().value(RecordListModel::kRecordRole), QByteArray("record"));
        QVERIFY(sends.roleNames().values().contains("phase"));

        holders.preferences.setString(DeviceNameUtils::kNameKey, QStringLiteral("MY-PC"));
        holders.interfaces.addresses = {QStringLiteral("192.168.1.10")};
        // Watching starts with the name and the address already set, and the pending events are
        // handled before the spy is made, so the spy counts nothing but the peer's arrival.
        holders.devices.watch();
        QCoreApplication::processEvents();
        QSignalSpy inserted(&devices, &QAbstractItemModel::rowsInserted);
        // The two raw strings are joined into one JSON text. It is delivered from an address other
        // than the one given to this machine above.
        const QByteArray announcement = R"({"type":"LUMADROP_DISCOVER","name":"PEER","color":2,"port":53318,)"
                                        R"("fingerprint":"AA:BB","version":"1.0.0","platform":"windows"})";
        holders.network.deliver(announcement, QStringLiteral("192.168.1.20"));
        QCoreApplication::processEvents();
        QCOMPARE(inserted.size(), 1);
        QCOMPARE(namesIn(devices), QStringList{"PEER"});
        holders.devices.unwatch(); // loading again, with no list
        // Checked without handling events in between, so the model has to drop its rows during the
        // unwatch() call itself.
        QCOMPARE(devices.rowCount(), 0);
    }
};

// A QCoreApplication is enough for the models and for processEvents(), so no display is needed.
QTEST_GUILESS_MAIN(ListModelsTest)
#include "tst_listmodels.moc"
