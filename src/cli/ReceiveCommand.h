#pragma once

#include "cli/CliOutput.h"
#include "receive/WinIncomingTransferRequest.h"

#include <QObject>

namespace lumadrop {

class AppServices;
struct ReceiveProgress;
struct TransferCompleteEvent;

// `receive`: runs the transfer server in this profile and answers every request by policy,
// printing one line per event. Ends on SIGINT/SIGTERM (open transfers are rolled back).
class ReceiveCommand : public QObject {
    Q_OBJECT
public:
    enum class Policy { AcceptAll, DeclineAll };

    ReceiveCommand(AppServices& services, Policy policy, CliOutput output, QObject* parent = nullptr);

    // Off when another part (the --ask prompt) answers requests; events are still printed.
    void setAnswersRequests(bool answers) { _answers = answers; }
    // A received folder that exists here already goes beside it under a new name, not into it.
    void setBeside(bool beside) { _beside = beside; }
    // False (after printing why) when the server could not start.
    bool start();
    void stop();

private:
    void _onRequest(const IncomingRequestPtr& request);
    void _onProgress(const ReceiveProgress& progress);
    void _onComplete(const TransferCompleteEvent& event);

    AppServices& _services;
    Policy _policy;
    bool _answers = true;
    bool _beside = false;
    CliOutput _output;
};

} // namespace lumadrop
