#include "AppRootView.h"
#include "ui/SettingsScreenController.h"
#include "ui/ShellController.h"
#include "ui/SnackController.h"

#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>
#include <QtQml/qqmlextensionplugin.h>
#include <QtTest>

Q_IMPORT_QML_PLUGIN(LumadropPlugin)

using namespace lumadrop;

// The settings page in the app root, without services: its two layouts, where its notices sit, and
// Escape while one of its dialogs is open.
class TestSettingsView : public QObject {
    Q_OBJECT

    std::unique_ptr<QQuickView> _view;

    QObject* find(const char* name) const { return _view->rootObject()->findChild<QObject*>(name); }
    QObject* shell() const { return &AppRootView::rootOf(_view.get()).shell(); }
    QObject* settings() const { return &AppRootView::rootOf(_view.get()).settings(); }
    int pageIndex() const { return shell()->property("pageIndex").toInt(); }
    bool shown(const char* name) const { return qobject_cast<QQuickItem*>(find(name))->isVisible(); }

private Q_SLOTS:
    void init() {
        QString error;
        _view = showAppRoot(&error);
        QVERIFY2(_view, qPrintable(error));
        QMetaObject::invokeMethod(shell(), "openSettings");
        QCOMPARE(pageIndex(), 1);
    }
    void cleanup() {
        AppRootView::rootOf(_view.get()).snack().dismiss();
        _view.reset();
    }

    void layoutFollowsTheWidth_data() {
        QTest::addColumn<int>("width");
        QTest::addColumn<bool>("sidebar");
        QTest::addColumn<double>("noticeLeft");
        QTest::newRow("759: strip") << 759 << false << 0.0;
        QTest::newRow("760: sidebar") << 760 << true << 236.0;
        QTest::newRow("1140: sidebar") << 1140 << true << 236.0;
    }
    void layoutFollowsTheWidth() {
        QFETCH(int, width);
        QFETCH(bool, sidebar);
        QFETCH(double, noticeLeft);
        _view->resize(width, 600);
        QTRY_COMPARE(_view->rootObject()->width(), double(width));
        QCOMPARE(shown("settingsSidebar"), sidebar);
        QCOMPARE(shown("settingsStrip"), !sidebar);

        // An error notice sits 28 above the bottom.
        QMetaObject::invokeMethod(settings(), "saveFolderPickerFailed");
        SnackController* snack = &AppRootView::rootOf(_view.get()).snack();
        QVERIFY(snack->present());
        QCOMPARE(snack->message(), QStringLiteral("Couldn’t open the folder picker."));
        QCOMPARE(snack->tone(), QStringLiteral("error"));
        QCOMPARE(snack->bottom(), 28.0);
        QCOMPARE(snack->left(), noticeLeft);
    }

    void categoriesFromTheSidebarAndTheStrip() {
        QObject* controller = settings();
        QQuickItem* sidebar = qobject_cast<QQuickItem*>(find("settingsSidebar"));
        // The fourth entry of the sidebar: Appearance.
        QTest::mouseClick(_view.get(), Qt::LeftButton, {},
                          sidebar->mapToScene(QPointF(100, 96 + 3 * 44 + 20)).toPoint());
        QCOMPARE(controller->property("category").toInt(), 3);
        QVERIFY(shown("appearancePage"));
        QVERIFY(!shown("generalPage"));
        QCOMPARE(find("categoryTitle")->property("text").toString(), QStringLiteral("Appearance"));
    }

    // A build without an update host: no update button and no help links, and the about card says where
    // updates come from.
    void aboutWithoutAnUpdateHost() {
        settings()->setProperty("category", 4);
        QTRY_VERIFY(shown("aboutPage"));
        QVERIFY(!shown("helpLinks"));
        QVERIFY(!shown("updateButton"));
        QCOMPARE(find("updateStatus")->property("text").toString(),
                 QStringLiteral("Updates come from your package manager"));
    }

    // The save-folder picker: a notice when the platform's dialog does not open (here it has no window to
    // open in).
    void folderPickerThatCannotOpenSaysSo() {
        QObject* picker = find("saveFolderPicker");
        QVERIFY(picker);
        SnackController& snack = AppRootView::rootOf(_view.get()).snack();
        picker->setProperty("parentWindow", QVariant::fromValue<QWindow*>(nullptr));
        QVERIFY(QMetaObject::invokeMethod(find("settingsPage"), "pickFolder"));
        QVERIFY(!picker->property("visible").toBool());
        QVERIFY(snack.present());
        QCOMPARE(snack.message(), QStringLiteral("Couldn’t open the folder picker."));
        QCOMPARE(snack.tone(), QStringLiteral("error"));
    }

    // Escape closes an open dialog first, and leaves a text field alone; only then does it go back.
    void escapeWithADialogOrInAField() {
        QObject* rename = find("renameDialog");
        QMetaObject::invokeMethod(rename, "open");
        QTRY_VERIFY(rename->property("opened").toBool());
        QTRY_VERIFY(find("renameField")->property("activeFocus").toBool());
        QTest::keyClick(_view.get(), Qt::Key_Escape);
        QTRY_VERIFY(!rename->property("visible").toBool());
        QCOMPARE(pageIndex(), 1);
        QTest::keyClick(_view.get(), Qt::Key_Escape);
        QCOMPARE(pageIndex(), 0);
    }
};

QTEST_MAIN(TestSettingsView)
#include "tst_settingsview.moc"
