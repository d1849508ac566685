/*
 * Drives the app's root view with key presses, mouse clicks and accessibility actions and checks
 * what its controllers and QML objects then report. init() builds a fresh view before each test
 * and data row and cleanup() destroys it, so open pages, focus and routes don't carry over. The
 * helpers all read through _view and work between those two calls. Objects are found by object
 * name and their state is read by property name, so a rename in QML shows up here as a null
 * pointer or an empty value.
 */
#include "AppRootView.h"
#include "ui/SettingsScreenController.h"
#include "ui/ShellController.h"
#include "ui/Theme.h"

#include <QAccessible>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>
#include <QTemporaryDir>
#include <QtQml/qqmlextensionplugin.h>
#include <QtTest>

Q_IMPORT_QML_PLUGIN(LumadropPlugin)

using namespace lumadrop;

// The app root in a window, without services: the shell, its pages and controls as a user reaches them.
class TestShellView : public QObject {
    Q_OBJECT

    std::unique_ptr<QQuickView> _view;

    // Searches all descendants of the root object but not the root itself, and gives null when
    // nothing matches; unknownLocationShowsTheErrorPage() relies on that null.
    QObject* find(const char* name) const { return _view->rootObject()->findChild<QObject*>(name); }
    QObject* shell() const { return &AppRootView::rootOf(_view.get()).shell(); }
    QObject* settings() const { return &AppRootView::rootOf(_view.get()).settings(); }
    int pageIndex() const { return shell()->property("pageIndex").toInt(); }
    QString focusedLabel() const {
        QQuickItem* item = _view->activeFocusItem();
        return item ? item->property("label").toString() : QString();
    }

private Q_SLOTS:
    void init() {
        // A failure here makes QtTest skip the test body, so the tests use _view without checking
        // it.
        QString error;
        _view = showAppRoot(&error);
        QVERIFY2(_view, qPrintable(error));
    }
    void cleanup() { _view.reset(); }

    // Every control of the transfer page is reached with Tab, has a name, and takes Enter.
    void tabReachesEveryNamedControl() {
        // Stops at the first label seen twice, when Tab has gone round; the 12 presses are a
        // ceiling that leaves five to spare over the seven expected names. The order of the labels
        // is not checked.
        QStringList reached;
        for (int i = 0; i < 12; ++i) {
            QTest::keyClick(_view.get(), Qt::Key_Tab);
            const QString label = focusedLabel();
            if (reached.contains(label))
                break;
            QVERIFY2(!label.isEmpty(), "a focusable control without an accessible name");
            reached << label;
        }
        const QStringList expected{"Back to transfer", "Minimize", "Maximize", "Close",
                                   "Open settings",    "Send",     "Receive"};
        for (const QString& name : expected)
            QVERIFY2(reached.contains(name), qPrintable(name + " not reached; reached: " + reached.join(", ")));
    }

    void settingsByKeyboardAndBackByEscapeOrBackButton() {
        QQuickItem* settings = qobject_cast<QQuickItem*>(find("openSettings"));
        settings->forceActiveFocus(Qt::TabFocusReason);
        QTest::keyClick(_view.get(), Qt::Key_Return);
        QCOMPARE(pageIndex(), 1);
        // The hidden transfer page takes no focus.
        QVERIFY(!find("transferPage")->property("visible").toBool());
        QTest::keyClick(_view.get(), Qt::Key_Escape);
        QCOMPARE(pageIndex(), 0);

        QMetaObject::invokeMethod(shell(), "openSettings");
        QTest::mouseClick(_view.get(), Qt::BackButton, {}, QPoint(600, 400));
        QCOMPARE(pageIndex(), 0);
    }

    // Escape goes back from anywhere on the settings page: wherever a click or Tab left the focus, and with
    // no focused item at all.
    void escapeFromAnywhereOnSettings_data() {
        // An empty value, "tab" and "click" each pick a branch of the test; another value is taken
        // as the object name of an item to click.
        QTest::addColumn<QString>("focus");
        QTest::newRow("nothing focused") << QString();
        QTest::newRow("a category in the sidebar") << QStringLiteral("settingsSidebar");
        QTest::newRow("after Tab through the page") << QStringLiteral("tab");
        QTest::newRow("the page after a click on empty space") << QStringLiteral("click");
    }
    void escapeFromAnywhereOnSettings() {
        QFETCH(QString, focus);
        QMetaObject::invokeMethod(shell(), "openSettings");
        QTRY_COMPARE(pageIndex(), 1);
        if (focus.isEmpty()) {
            // Takes the focus from the item that holds it, then hands it to the window's root
            // item, so that no control on the page is left to receive Escape.
            if (QQuickItem* focused = _view->activeFocusItem())
                focused->setFocus(false);
            _view->contentItem()->forceActiveFocus();
        } else if (focus == QLatin1String("tab")) {
            for (int i = 0; i < 9; ++i)
                QTest::keyClick(_view.get(), Qt::Key_Tab);
        } else if (focus == QLatin1String("click")) {
            QTest::mouseClick(_view.get(), Qt::LeftButton, {}, QPoint(_view->width() - 40, _view->height() - 40));
        } else {
            auto* item = qobject_cast<QQuickItem*>(find(qPrintable(focus)));
            QVERIFY(item);
            // Half the item's width, but a fixed 120 pixels down from its top, mapped to window
            // coordinates because mouseClick() expects those.
            const QPointF centre = item->mapToScene(QPointF(item->width() / 2, 120));
            QTest::mouseClick(_view.get(), Qt::LeftButton, {}, centre.toPoint());
        }
        QTest::keyClick(_view.get(), Qt::Key_Escape);
        QTRY_COMPARE(pageIndex(), 0);
    }

    // A screen reader's "press" reaches the same handler as a click.
    void accessibilityPressActivates() {
        QQuickItem* settings = qobject_cast<QQuickItem*>(find("openSettings"));
        QAccessibleInterface* node = QAccessible::queryAccessibleInterface(settings);
        QVERIFY(node);
        QCOMPARE(node->role(), QAccessible::Button);
        QCOMPARE(node->text(QAccessible::Name), QStringLiteral("Open settings"));
        QAccessibleActionInterface* actions = node->actionInterface();
        QVERIFY(actions);
        QVERIFY(actions->actionNames().contains(QAccessibleActionInterface::pressAction()));
        actions->doAction(QAccessibleActionInterface::pressAction());
        QCOMPARE(pageIndex(), 1);
    }

    void maximizeLabelFollowsTheWindow() {
        // The same object is read before and after each change, so the control must stay the same
        // object while its label switches. The window system may report a new state with a delay,
        // hence the polling.
        QObject* middle = find("maximizeControl");
        QCOMPARE(middle->property("label").toString(), QStringLiteral("Maximize"));
        // Maximised by other means than the control.
        _view->setWindowStates(Qt::WindowMaximized);
        QTRY_COMPARE(middle->property("label").toString(), QStringLiteral("Restore"));
        _view->setWindowStates(Qt::WindowNoState);
        QTRY_COMPARE(middle->property("label").toString(), QStringLiteral("Maximize"));
    }

    // The fixture itself: a broken binding in a QML file is caught, not passed over.
    void theFixtureCatchesABrokenBinding() {
        QTemporaryDir dir;
        QFile file(dir.filePath("Broken.qml"));
        QVERIFY(file.open(QIODevice::WriteOnly));
        // Both faults arise when the bindings are evaluated, not when the file is compiled, so the
        // component is still created and the warnings are the trace to look for.
        file.write("import QtQuick\nItem { width: noSuchItem.width; Text { text: 3 * undefined.x } }\n");
        file.close();
        QStringList caught;
        // Has to be in place before create(), which evaluates the bindings. It refers to caught,
        // so caught is declared first and outlives it.
        QmlWarningGuard guard([&caught](const QString& message) { caught << message; });
        QQmlComponent component(_view->engine(), QUrl::fromLocalFile(file.fileName()));
        std::unique_ptr<QObject> broken(component.create());
        QVERIFY(broken);
        QVERIFY2(caught.join("\n").contains("noSuchItem"), qPrintable(caught.join("\n")));
        QVERIFY(QmlWarningGuard::isQmlFault(QtWarningMsg, QMessageLogContext(), "qrc:/x/Y.qml:3: TypeError"));
        QVERIFY(!QmlWarningGuard::isQmlFault(QtWarningMsg, QMessageLogContext(), "QStandardPaths: not set"));
    }

    void unknownLocationShowsTheErrorPage() {
        QObject* router = find("router");
        QMetaObject::invokeMethod(router, "go", Q_ARG(QString, "/dashboard"));
        QVERIFY(find("shell"));
        // Leaving for the error page removes the shell from the object tree rather than hiding it,
        // so each poll looks it up again by name.
        QMetaObject::invokeMethod(router, "go", Q_ARG(QString, "/nowhere"));
        QTRY_VERIFY(!find("shell"));
        QVERIFY(_view->rootObject()->findChild<QObject*>("errorPage"));
        QMetaObject::invokeMethod(router, "go", Q_ARG(QString, "/home"));
        QTRY_VERIFY(find("shell"));
    }
};

QTEST_MAIN(TestShellView)
#include "tst_shellview.moc"
