#pragma once

#include <QObject>

#include <chrono>

namespace lumadrop {

// A timer made by a Clock, so that tests can drive time instead of waiting for it.
class Timer : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    ~Timer() override = default;

    virtual void start(std::chrono::milliseconds interval) = 0;
    virtual void stop() = 0;
    virtual bool isActive() const = 0;

    void setSingleShot(bool singleShot) { _singleShot = singleShot; }
    bool isSingleShot() const { return _singleShot; }

Q_SIGNALS:
    void timeout();

protected:
    bool _singleShot = false;
};

} // namespace lumadrop
