#pragma once

#include "send/WinSendBasket.h"

#include <QObject>

namespace lumadrop {

class Clock;

// Holds the basket the main screen shows; every operation publishes a new basket.
class WinSelectionNotifier : public QObject {
    Q_OBJECT
    Q_PROPERTY(lumadrop::WinSendBasket state READ state NOTIFY changed)
public:
    explicit WinSelectionNotifier(Clock& clock, QObject* parent = nullptr);

    const WinSendBasket& state() const { return _state; }

    void addFiles(const QList<PickedFile>& files);
    Q_INVOKABLE lumadrop::WinSendBasket addFolder(const QString& path);
    // Ignored when the text is blank; otherwise kept untrimmed. An empty name lets the text be named by
    // the time it was added.
    Q_INVOKABLE void addText(const QString& text, const QString& name = QString());
    // The basket is only ever emptied as a whole.
    Q_INVOKABLE void clear();

Q_SIGNALS:
    void changed(const lumadrop::WinSendBasket& previous, const lumadrop::WinSendBasket& next);

private:
    void _publish(WinSendBasket next);

    Clock& _clock;
    WinSendBasket _state;
};

} // namespace lumadrop
