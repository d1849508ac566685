#include "send/SendFailureText.h"

#include "l10n/AppLocalizations.h"
#include "protocol/TransferLimits.h"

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

QString SendFailureText::refusal(const AppLocalizations& texts, WinSendRefusal refusal, qint64 fileCount) {
    switch (refusal) {
    case WinSendRefusal::tooManyFiles:
        return texts.wtTooManyFiles(fileCount, TransferLimits::kMaxFilesPerManifest);
    case WinSendRefusal::requestTooLarge:
        break;
    }
    return texts.wtFileListTooLong();
}

} // namespace lumadrop
