#pragma once

#include <QObject>
#include <QPointF>
#include <QString>
#include <QtQml/qqmlregistration.h>

class QQmlEngine;
class QJSEngine;

namespace lumadrop {

// The cross-fade of the transfer page's stages. The entering stage's t runs from 0 to 1; the leaving stage
// has its own t, running from 1 (fully shown) down to 0. Offsets are in pixels, positive to the right and
// down.
class StageSwitchMotion : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    static constexpr int kDurationMs = 440;
    Q_PROPERTY(int durationMs READ durationMs CONSTANT)
    static int durationMs() { return kDurationMs; }

    explicit StageSwitchMotion(QObject* parent = nullptr) : QObject(parent) {}

    // +1 into "receive", -1 out of it, 0 between the send stages.
    Q_INVOKABLE static int direction(const QString& from, const QString& to);
    Q_INVOKABLE static double enterOpacity(double t);
    Q_INVOKABLE static QPointF enterOffset(double t, int direction);
    Q_INVOKABLE static double leaveOpacity(double t);
    Q_INVOKABLE static QPointF leaveOffset(double t, int direction);

    static double easeOutCubic(double x);
    static double easeInCubic(double x);
};

} // namespace lumadrop
