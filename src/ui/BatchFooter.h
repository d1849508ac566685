#pragma once

#include <QString>
#include <QtQml/qqmlregistration.h>

namespace lumadrop {

// The send deck's batch footer as QML reads it: its lines, colour role and icon, the fill behind them and
// which actions show.
struct BatchFooter {
    Q_GADGET
    QML_VALUE_TYPE(batchFooter)
    Q_PROPERTY(QString main MEMBER main)
    Q_PROPERTY(QString second MEMBER second)
    Q_PROPERTY(QString colour MEMBER colour)
    Q_PROPERTY(QString icon MEMBER icon)
    Q_PROPERTY(QString fill MEMBER fill)
    Q_PROPERTY(double fillValue MEMBER fillValue)
    Q_PROPERTY(bool showRetry MEMBER showRetry)
    Q_PROPERTY(bool showDone MEMBER showDone)
    Q_PROPERTY(bool showStop MEMBER showStop)
    Q_PROPERTY(QString key MEMBER key)

public:
    QString main;
    QString second;
    QString colour;
    QString icon;
    // "countdown", "progress" or "none".
    QString fill;
    double fillValue = 0;
    bool showRetry = false;
    bool showDone = false;
    bool showStop = false;
    // "live" while running, "done" once finished: a change of it cross-fades the footer.
    QString key;

    friend bool operator==(const BatchFooter&, const BatchFooter&) = default;
};

} // namespace lumadrop
