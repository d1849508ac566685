#pragma once

#include <QObject>
#include <QPointF>
#include <QString>
#include <QtQml/qqmlregistration.h>

class QQmlEngine;
class QJSEngine;

namespace lumadrop {

// The cross-fade of the transfer page's stages: t is the entering stage's animation value (0 to 1); the
// leaving stage is drawn with the same t. Offsets are in pixels, positive to the right and down.
class StageSwitchMotion : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    static constexpr int kDurationMs = 440;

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
