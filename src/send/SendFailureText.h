#pragma once

#include "send/WinSendFailure.h"

#include <QString>

namespace lumadrop {

class AppLocalizations;

// The words a screen shows for a failed device; `other` reads like an unreachable device.
class SendFailureText {
public:
    static QString text(const AppLocalizations& texts, WinSendFailure failure, const QString& deviceName);
};

} // namespace lumadrop
