#include "AppRootView.h"
#include "composition/AppServices.h"
#include "discovery/DiscoveredDevicesState.h"
#include "qml/AppStateTypes.h"
#include "receive/ServerStartFailure.h"
#include "send/WinSelectionNotifier.h"
#include "ui/LocalScreenController.h"
#include "ui/SettingsScreenController.h"
#include "ui/ShellController.h"
#include "ui/SnackController.h"

#include <QAccessible>
#include <QClipboard>
#include <QGuiApplication>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtQml/qqmlextensionplugin.h>
#include <QtTest>

Q_IMPORT_QML_PLUGIN(LumadropPlugin)

using namespace lumadrop;

// The transfer page in a window on a real root of services (fresh profile), used with the mouse and the
// keyboard: what reaches its controller and what its text fields keep for themselves. The shell starts
// the transfer server and discovery: tst_transferview.run gives the suite a network namespace of its own.
class TestTransferView : public QObject {
    Q_OBJECT

    QTemporaryDir _profile;
    std::unique_ptr<AppServices> _services;
    std::unique_ptr<QQuickView> _view;

    QObject* find(const char* name) const { return _view->rootObject()->findChild<QObject*>(name); }
    QObject* shell() const { return &AppRootView::rootOf(_view.get()).shell(); }
    QObject* settings() const { return &AppRootView::rootOf(_view.get()).settings(); }
    QQuickItem* item(const char* name) const { return qobject_cast<QQuickItem*>(find(name)); }
    QObject* screen() const { return qvariant_cast<QObject*>(find("transferPage")->property("controller")); }
    bool trayOpen() const { return screen()->property("sendOptions").toBool(); }
    QPoint centre(QQuickItem* target) const {
        return target->mapToScene(QPointF(target->width() / 2, target->height() / 2)).toPoint();
    }
    QQuickItem* messageField() const { return item("composerMessage"); }

private Q_SLOTS:
    void initTestCase() {
        QVERIFY(_profile.isValid());
        AppServices::Options options;
        options.profileDirectory = _profile.path();
        _services = std::make_unique<AppServices>(options);
        std::optional<Result<void>> ready;
        _services->init([&ready](Result<void> result) { ready = result; });
        // The first start makes the device's key pair on a worker.
        QTRY_VERIFY_WITH_TIMEOUT(ready.has_value(), 60000);
        QVERIFY(ready->ok());
        registerAppStateTypes(*_services);
    }

    void init() {
        QString error;
        _view = showAppRoot(&error, _services.get());
        QVERIFY2(_view, qPrintable(error));
        QTRY_COMPARE(screen()->property("stage").value<LocalScreenController::Stage>(),
                     LocalScreenController::EmptyStage);
    }
    void cleanup() {
        // The services live across the suite: each test starts from an empty basket and no devices.
        if (_view)
            QMetaObject::invokeMethod(screen(), "clearBasket");
        Q_EMIT _services->discoveredDevices().changed(DiscoveredDevices(), DiscoveredDevices());
        _view.reset();
    }

    // Any free spot of the empty stage, its texts included, opens the tray and closes it again; so
    // does Escape.
    void freeClickTogglesTheChoiceTray() {
        QTest::mouseClick(_view.get(), Qt::LeftButton, {}, QPoint(120, 420));
        QVERIFY(trayOpen());
        QTRY_VERIFY(item("choiceFiles")->isVisible());
        QTest::mouseClick(_view.get(), Qt::LeftButton, {}, centre(item("emptyTitle")));
        QVERIFY(!trayOpen());
        QTest::mouseClick(_view.get(), Qt::LeftButton, {}, QPoint(1000, 300));
        QVERIFY(trayOpen());
        // Escape closes it wherever the focus is, here on the title bar's close control.
        item("closeControl")->forceActiveFocus(Qt::TabFocusReason);
        QTest::keyClick(_view.get(), Qt::Key_Escape);
        QVERIFY(!trayOpen());
    }

    // The tray's choices are reached with Tab and taken with Enter or Space.
    void keyboardTakesAChoice() {
        QTest::mouseClick(_view.get(), Qt::LeftButton, {}, QPoint(120, 420));
        QTRY_VERIFY(item("choiceText")->isVisible());
        QQuickItem* focused = nullptr;
        for (int i = 0; i < 12 && focused != item("choiceText"); ++i) {
            QTest::keyClick(_view.get(), Qt::Key_Tab);
            focused = _view->activeFocusItem();
        }
        QCOMPARE(focused, item("choiceText"));
        QTest::keyClick(_view.get(), Qt::Key_Space);
        QTRY_VERIFY(find("textComposer")->property("visible").toBool());
        // Opening a dialog closes the tray.
        QVERIFY(!trayOpen());
    }

    // Ctrl+V belongs to the text field that has the focus; only on the page itself does it reach the
    // basket (here: a clipboard of spaces, which the page answers with its notice).
    void pasteGoesToTheFocusedField() {
        QGuiApplication::clipboard()->setText(QStringLiteral("   "));
        QSignalSpy notices(screen(), SIGNAL(notice(QString, QString, int)));
        QCOMPARE(screen()->property("stage").value<LocalScreenController::Stage>(), LocalScreenController::EmptyStage);

        QMetaObject::invokeMethod(find("textComposer"), "open");
        QTRY_VERIFY(messageField() && messageField()->hasActiveFocus());
        QTest::keyClick(_view.get(), Qt::Key_V, Qt::ControlModifier);
        QCOMPARE(messageField()->property("text").toString(), QStringLiteral("   "));
        QCOMPARE(notices.count(), 0);
        QMetaObject::invokeMethod(find("textComposer"), "close");
        QTRY_VERIFY(!find("textComposer")->property("visible").toBool());

        QTest::keyClick(_view.get(), Qt::Key_V, Qt::ControlModifier);
        QCOMPARE(notices.count(), 1);
        QCOMPARE(notices.at(0).at(0).toString(), QStringLiteral("The clipboard doesn\u2019t contain text."));

        // The settings page keeps the transfer page's keys away from it.
        QMetaObject::invokeMethod(shell(), "openSettings");
        QTRY_VERIFY(!find("transferPage")->property("visible").toBool());
        QTest::keyClick(_view.get(), Qt::Key_V, Qt::ControlModifier);
        QCOMPARE(notices.count(), 1);

        // Back on the transfer page, a real text goes into the basket.
        QMetaObject::invokeMethod(shell(), "backToTransfer");
        QTRY_VERIFY(find("transferPage")->property("visible").toBool());
        QGuiApplication::clipboard()->setText(QStringLiteral("The door code is 4711."));
        QTest::keyClick(_view.get(), Qt::Key_V, Qt::ControlModifier);
        QTRY_COMPARE(screen()->property("stage").value<LocalScreenController::Stage>(),
                     LocalScreenController::DeckStage);
        QMetaObject::invokeMethod(screen(), "clearBasket");
    }

    // Toggling a device with the keyboard keeps the focus on that device: its delegate is updated in place,
    // not made again.
    void deviceRowKeepsItsDelegates() {
        _services->selection().addText(QStringLiteral("The door code is 4711."), QStringLiteral("door"));
        QTRY_COMPARE(screen()->property("stage").value<LocalScreenController::Stage>(),
                     LocalScreenController::DeckStage);
        QList<LocalDevice> devices;
        for (int i = 1; i <= 2; ++i) {
            LocalDevice device;
            device.name = QStringLiteral("Device %1").arg(i);
            device.ip = QStringLiteral("10.77.0.%1").arg(i);
            device.port = 53318;
            devices << device;
        }
        Q_EMIT _services->discoveredDevices().changed(DiscoveredDevices(), DiscoveredDevices().copyWith(devices));
        auto* row = qobject_cast<QQuickItem*>(find("deviceRow"));
        QTRY_VERIFY(row && row->isVisible());
        const auto delegateAt = [row](int index) {
            QQuickItem* delegate = nullptr;
            QMetaObject::invokeMethod(row, "itemAtIndex", Q_RETURN_ARG(QQuickItem*, delegate), Q_ARG(int, index));
            return delegate;
        };
        QTRY_VERIFY(delegateAt(0));
        QQuickItem* first = delegateAt(0);
        first->forceActiveFocus(Qt::TabFocusReason);
        QVERIFY(first->hasActiveFocus());
        for (const bool selected : {true, false}) {
            QTest::keyClick(_view.get(), Qt::Key_Space);
            QTRY_COMPARE(first->property("chosen").toBool(), selected);
            QCOMPARE(delegateAt(0), first);
            QVERIFY(first->hasActiveFocus());
        }
    }

    // The message field counts user-perceived characters: an emoji with its skin tone or a letter with
    // its combining accent is one, and the 10001st is refused whole.
    // A platform picker that does not open (here: it has no window to open in) ends in a notice.
    // The receive stage while the server cannot run: title, reason and retry are what a screen reader
    // reads, its press action and a click both retry, and a start that succeeds brings "Ready" back.
    void cantReceiveStateIsReadAndRetried() {
        ShellController& shell = AppRootView::rootOf(_view.get()).shell();
        int retries = 0;
        shell.setRetryReceiving([&retries] { ++retries; });
        QVERIFY(QMetaObject::invokeMethod(
            screen(), "setMode", Q_ARG(lumadrop::LocalScreenController::Mode, LocalScreenController::ReceiveMode)));
        QTRY_VERIFY(item("readyToReceive")->isVisible());
        QVERIFY(!item("cantReceive")->isVisible());

        shell.setServerState(false, ServerStartFailure{ServerStartFailure::Kind::PortInUse, 41234, {}});
        QTRY_VERIFY(item("cantReceive")->isVisible());
        QVERIFY(!item("readyToReceive")->isVisible());
        const auto accessible = [this](const char* name) {
            QAccessibleInterface* face = QAccessible::queryAccessibleInterface(item(name));
            return face ? std::pair(face->role(), face->text(QAccessible::Name))
                        : std::pair(QAccessible::NoRole, QString());
        };
        QCOMPARE(accessible("cantReceiveTitle"),
                 std::pair(QAccessible::StaticText, QStringLiteral("Can’t receive right now")));
        QCOMPARE(accessible("cantReceiveReason").first, QAccessible::StaticText);
        QVERIFY(accessible("cantReceiveReason").second.contains(QStringLiteral("port 41234")));
        QCOMPARE(accessible("retryReceiving"), std::pair(QAccessible::Button, QStringLiteral("Try again")));

        QAccessibleInterface* retry = QAccessible::queryAccessibleInterface(item("retryReceiving"));
        QVERIFY(retry && retry->actionInterface());
        retry->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
        QCOMPARE(retries, 1);
        QTest::mouseClick(_view.get(), Qt::LeftButton, {}, centre(item("retryReceiving")));
        QCOMPARE(retries, 2);

        // The QR dialog gives the reason instead of a link that would lead nowhere.
        QObject* qr = _view->rootObject()->findChild<QObject*>("qrDialog");
        QMetaObject::invokeMethod(qr, "open");
        QTRY_VERIFY(qr->property("opened").toBool());
        QQuickItem* notReady = nullptr;
        QTRY_VERIFY((notReady = qr->findChild<QQuickItem*>("qrNotReady")) && notReady->isVisible());
        QVERIFY(notReady->property("text").toString().contains(QStringLiteral("port 41234")));
        QMetaObject::invokeMethod(qr, "close");
        QTRY_VERIFY(!qr->property("visible").toBool());

        shell.setServerState(true, std::nullopt);
        QTRY_VERIFY(item("readyToReceive")->isVisible());
        QVERIFY(!item("cantReceive")->isVisible());
        shell.setRetryReceiving({});
    }

    void pickersThatCannotOpenSaySo_data() {
        QTest::addColumn<QByteArray>("picker");
        QTest::addColumn<QByteArray>("pick");
        QTest::addColumn<QString>("notice");
        QTest::newRow("files") << QByteArray("filePicker") << QByteArray("pickFiles")
                               << QStringLiteral("Couldn’t open the file picker. Please try again.");
        QTest::newRow("folder") << QByteArray("folderPicker") << QByteArray("pickFolder")
                                << QStringLiteral("Couldn’t open the folder picker. Please try again.");
    }
    void pickersThatCannotOpenSaySo() {
        QFETCH(QByteArray, picker);
        QFETCH(QByteArray, pick);
        QFETCH(QString, notice);
        QObject* dialog = find(picker.constData());
        QVERIFY(dialog);
        dialog->setProperty("parentWindow", QVariant::fromValue<QWindow*>(nullptr));
        QVERIFY(QMetaObject::invokeMethod(find("transferPage"), pick.constData()));
        QVERIFY(!dialog->property("visible").toBool());
        SnackController& snack = AppRootView::rootOf(_view.get()).snack();
        QVERIFY(snack.present());
        QCOMPARE(snack.message(), notice);
        QCOMPARE(snack.tone(), QStringLiteral("error"));
    }

    void composerLimitCountsWhatTheEyeSees_data() {
        QTest::addColumn<QString>("before");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("kept");
        const QString thumb = QStringLiteral("\U0001F44D\U0001F3FD");
        const QString accented = QStringLiteral("e\u0301");
        const QString family = QStringLiteral("\U0001F468\u200D\U0001F469\u200D\U0001F467");
        QTest::newRow("emoji as the 10000th") << QString(9999, u'a') << thumb << true;
        QTest::newRow("accented letter as the 10000th") << QString(9999, u'a') << accented << true;
        QTest::newRow("family emoji as the 10000th") << QString(9999, u'a') << family << true;
        QTest::newRow("emoji past the limit") << QString(9999, u'a') + accented << thumb << false;
        QTest::newRow("accent past the limit") << QString(10000, u'a') << QStringLiteral("\u0301\u0302") << true;
        QTest::newRow("letter past the limit")
            << QString(9998, u'a') + thumb + accented << QStringLiteral("b") << false;
    }
    void composerLimitCountsWhatTheEyeSees() {
        QFETCH(QString, before);
        QFETCH(QString, typed);
        QFETCH(bool, kept);
        QMetaObject::invokeMethod(find("textComposer"), "open");
        QTRY_VERIFY(messageField() && messageField()->hasActiveFocus());
        QQuickItem* field = messageField();
        field->setProperty("text", before);
        QCOMPARE(field->property("text").toString(), before);
        QMetaObject::invokeMethod(field, "insert", Q_ARG(int, int(before.size())), Q_ARG(QString, typed));
        QCOMPARE(field->property("text").toString(), kept ? before + typed : before);
        if (kept && before.size() >= 9999)
            QVERIFY(find("composerCounter")->property("text").toString().endsWith("Character limit reached"));
    }
};

QTEST_MAIN(TestTransferView)
#include "tst_transferview.moc"
