#pragma once

#include "cli/CliOutput.h"
#include "discovery/SendTargetResolver.h"
#include "identity/LocalDevice.h"
#include "send/WinSendBasket.h"
#include "send/WinSendBatchState.h"

#include <QElapsedTimer>
#include <QHash>
#include <QObject>
#include <QSet>
#include <QStringList>

#include <memory>
#include <optional>

namespace lumadrop {

class AppLocalizations;
class AppServices;
class WinSendBatchNotifier;
struct WinSendPayload;

// `send`: resolves the targets (peer links at once, addresses and names through discovery), builds the
// payload, sends it to every target at the same time and reports each device until all are done.
class SendCommand : public QObject {
    Q_OBJECT
public:
    static constexpr int kMaxTargets = 20;
    static constexpr double kDefaultWaitSeconds = 5;
    static constexpr int kExitInterrupted = 130;

    struct Options {
        QList<SendTarget> targets;
        QStringList texts;
        QStringList paths; // absolute
        bool json = false;
        bool flat = false; // folders go as their files alone, whatever the device takes
        double waitSeconds = kDefaultWaitSeconds;
    };

    // Checks the arguments without touching the profile or the network; an error is one line to print.
    static std::optional<Options> parse(const QStringList& args, QString* error);

    SendCommand(AppServices& services, Options options, const AppLocalizations& texts, QObject* parent = nullptr);
    ~SendCommand() override;

    void start();
    // Ctrl-C: cancels every device (the receivers are told), then ends with kExitInterrupted.
    void interrupt();

Q_SIGNALS:
    void finished(int exitCode);

private:
    void _onPayload(const WinSendPayload& payload);
    void _resolve();
    bool _tryResolve(bool final);
    void _startBatch();
    void _onState(const WinSendBatchState& state);
    void _printJson(const WinSendBatchState& state);
    void _printPlain(const WinSendBatchState& state);
    void _drawTerminal(const WinSendBatchState& state);
    QString _statusText(const WinDeviceSend& send) const;
    QString _failureText(const WinDeviceSend& send) const;
    void _onBatchDone();
    void _end(int exitCode);
    void _endWhenCancelsDelivered(int exitCode);

    AppServices& _services;
    Options _options;
    const AppLocalizations& _texts;
    CliOutput _output;
    bool _terminal = false;
    WinSendBasket _basket;
    QList<PickedFile> _files;
    QStringList _folders;
    std::optional<QString> _tempDir;
    QList<std::optional<LocalDevice>> _resolved; // one per target
    QList<LocalDevice> _devices;
    bool _discovering = false;
    bool _interrupted = false;
    bool _ended = false;
    QElapsedTimer _waited;
    WinSendBatchNotifier* _batch = nullptr; // the process's, once this command started it
    QHash<QString, WinDeviceSend> _printed; // last reported entry per address
    int _drawnLines = 0;
    QSet<QString> _remembered; // fingerprints of remembered devices
};

} // namespace lumadrop
