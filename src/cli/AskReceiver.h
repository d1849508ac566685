#pragma once

#include "cli/CliOutput.h"
#include "receive/WinReceiveState.h"

#include <QObject>

class QSocketNotifier;

namespace lumadrop {

class AppLocalizations;
class AppServices;
class WinReceiveNotifier;

// `receive --ask`: one incoming request at a time with its countdown; the user answers on
// standard input with y (accept), r (accept and remember the device) or n (decline).
class AskReceiver : public QObject {
    Q_OBJECT
public:
    AskReceiver(AppServices& services, CliOutput output, QObject* parent = nullptr);
    ~AskReceiver() override;

    WinReceiveNotifier& notifier() { return _notifier; }

private:
    void _onChanged(const WinReceiveState& previous, const WinReceiveState& next);
    void _onInput();
    void _answer(const QString& line);
    void _status(const QString& text);

    AppServices& _services;
    CliOutput _output;
    const AppLocalizations& _texts;
    WinReceiveNotifier& _notifier;
    QSocketNotifier* _input = nullptr;
    QByteArray _pendingInput;
    bool _terminal = false;
    int _lastPercent = -1;
};

} // namespace lumadrop
