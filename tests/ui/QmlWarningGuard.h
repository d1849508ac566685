#pragma once

#include <QString>
#include <QTest>
#include <QtGlobal>

#include <functional>

// Fails the running test on any QML warning or error (a broken binding, an unknown property, a type
// error): QML reports those as messages and carries on, so without this a view test passes straight over
// them. Messages still reach the previous handler, so they show in the log.
class QmlWarningGuard {
public:
    using Sink = std::function<void(const QString& message)>;

    explicit QmlWarningGuard(Sink sink = failRunningTest) : _sink(std::move(sink)), _outer(active()) {
        active() = this;
        const QtMessageHandler before = qInstallMessageHandler(&QmlWarningGuard::_handle);
        // A guard inside another one forwards to what was there before both (not to itself).
        _previous = _outer ? _outer->_previous : before;
    }
    ~QmlWarningGuard() {
        active() = _outer;
        if (!_outer)
            qInstallMessageHandler(_previous);
    }
    QmlWarningGuard(const QmlWarningGuard&) = delete;
    QmlWarningGuard& operator=(const QmlWarningGuard&) = delete;

    static bool isQmlFault(QtMsgType type, const QMessageLogContext& context, const QString& message) {
        if (type == QtDebugMsg || type == QtInfoMsg)
            return false;
        const QString category = QString::fromLatin1(context.category ? context.category : "");
        const QString file = QString::fromUtf8(context.file ? context.file : "");
        return category == QLatin1String("qml") || category == QLatin1String("js") ||
               category.startsWith(QLatin1String("qt.qml")) || file.endsWith(QLatin1String(".qml")) ||
               message.contains(QLatin1String(".qml:"));
    }

    static void failRunningTest(const QString& message) {
        QTest::qFail(qPrintable(QStringLiteral("QML reported: ") + message), __FILE__, __LINE__);
    }

private:
    static QmlWarningGuard*& active() {
        static QmlWarningGuard* guard = nullptr;
        return guard;
    }
    static void _handle(QtMsgType type, const QMessageLogContext& context, const QString& message) {
        QmlWarningGuard* guard = active();
        if (!guard)
            return;
        if (guard->_previous)
            guard->_previous(type, context, message);
        if (isQmlFault(type, context, message))
            guard->_sink(message);
    }

    Sink _sink;
    QmlWarningGuard* _outer;
    QtMessageHandler _previous = nullptr;
};
