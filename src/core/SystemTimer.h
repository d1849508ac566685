/*
 * Declares the Timer that runs on a QTimer, so it needs a running event loop to fire.
 */
#pragma once

#include "core/Timer.h"

#include <QTimer>

namespace lumadrop {

class SystemTimer : public Timer {
    Q_OBJECT
public:
    explicit SystemTimer(QObject* parent = nullptr);

    void start(std::chrono::milliseconds interval) override;
    void stop() override;
    bool isActive() const override;

private:
    QTimer _timer;
};

} // namespace lumadrop
