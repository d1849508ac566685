#include "send/SendFailureText.h"

#include "l10n/AppLocalizations.h"

namespace lumadrop {

QString SendFailureText::text(const AppLocalizations& texts, WinSendFailure failure, const QString& deviceName) {
    switch (failure) {
    case WinSendFailure::declined:
        return texts.wtDeclined();
    case WinSendFailure::noResponse:
        return texts.wtNoResponse();
    case WinSendFailure::fileChanged:
        return texts.wtFileChanged();
    case WinSendFailure::timedOut:
        return texts.wtTimedOut();
    case WinSendFailure::secureFailed:
        return texts.wtSecureFailed();
    case WinSendFailure::network:
        return texts.wtNetworkError();
    case WinSendFailure::stillConnecting:
        return texts.wtStillConnecting();
    case WinSendFailure::storageFull:
        return texts.wtStorageFull(deviceName);
    case WinSendFailure::cancelledByDevice:
        return texts.wtCancelledByDevice(deviceName);
    case WinSendFailure::receiverStopped:
        return texts.wtReceiverStopped();
    case WinSendFailure::notReachable:
    case WinSendFailure::other:
        break;
    }
    return texts.wtNotReachable();
}

} // namespace lumadrop
