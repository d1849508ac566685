#pragma once

#include "app/AppEntry.h"

#include <QQmlEngine>
#include <QQuickView>
#include <QTest>

#include <memory>

// The app's root QML (the shell and its pages) in a window of the app's start size, exposed and active.
// Null with the reason in *error when it could not be shown.
inline std::unique_ptr<QQuickView> showAppRoot(QString* error) {
    auto view = std::make_unique<QQuickView>();
    view->engine()->addImportPath(QStringLiteral("qrc:/qt/qml"));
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
