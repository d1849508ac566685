#pragma once

#include "send/WinSendFailure.h"
#include "send/WinSendRefusal.h"

#include <QString>

namespace lumadrop {

class AppLocalizations;

// The words a screen shows for a failed device; `other` reads like an unreachable device.
class SendFailureText {
public:
    static QString text(const AppLocalizations& texts, WinSendFailure failure, const QString& deviceName);
    // Why a basket of fileCount files cannot be sent.
    static QString refusal(const AppLocalizations& texts, WinSendRefusal refusal, qint64 fileCount);
};

} // namespace lumadrop
