#pragma once

#include "QmlWarningGuard.h"
#include "app/AppEntry.h"
#include "app/DesktopRoot.h"
#include "core/SystemClock.h"

#include <QQmlEngine>
#include <QQuickView>
#include <QTest>

#include <memory>

// A window holding the app's root QML (the shell and its pages) on a desktop root of its own, over the given
// services (none: preferences in memory, nothing received). While it lives, any QML warning or error fails
// the running test.
class AppRootView : public QQuickView {
public:
    explicit AppRootView(lumadrop::AppServices* services = nullptr)
        : root(std::make_unique<lumadrop::DesktopRoot>(services, clock)) {
        engine()->addImportPath(QStringLiteral("qrc:/qt/qml"));
        root->attach(*engine());
    }
    // The items read the root: they go first.
    ~AppRootView() override { setSource({}); }

    static lumadrop::DesktopRoot& rootOf(QQuickView* view) { return *static_cast<AppRootView*>(view)->root; }

    QmlWarningGuard guard;
    lumadrop::SystemClock clock;
    std::unique_ptr<lumadrop::DesktopRoot> root;
};

// The app root in a window of the app's start size, exposed and active. Null with the reason in *error
// when it could not be shown.
inline std::unique_ptr<QQuickView> showAppRoot(QString* error, lumadrop::AppServices* services = nullptr) {
    auto view = std::make_unique<AppRootView>(services);
    view->setResizeMode(QQuickView::SizeRootObjectToView);
    view->resize(1140, 720);
    view->setSource(QUrl(lumadrop::AppEntry::kRootUrl));
    if (view->status() != QQuickView::Ready) {
        *error = view->errors().value(0).toString();
        return nullptr;
    }
    view->show();
    if (!QTest::qWaitForWindowExposed(view.get())) {
        *error = QStringLiteral("the window was not exposed");
        return nullptr;
    }
    view->requestActivate();
    if (!QTest::qWaitForWindowActive(view.get())) {
        *error = QStringLiteral("the window did not become active");
        return nullptr;
    }
    return view;
}
