/*
 * Picks the localized sentence for a failed or refused send by switching on the enum value and
 * calling the matching text method. Both functions put their general sentence after the switch, so
 * a value without a case of its own still yields text.
 */
#include "send/SendFailureText.h"

#include "l10n/AppLocalizations.h"
#include "protocol/TransferLimits.h"

namespace lumadrop {

QString SendFailureText::text(const AppLocalizations& texts, WinSendFailure failure, const QString& deviceName) {
    switch (failure) {
    case WinSendFailure::Declined:
        return texts.wtDeclined();
    case WinSendFailure::NoResponse:
        return texts.wtNoResponse();
    case WinSendFailure::FileChanged:
        return texts.wtFileChanged();
    case WinSendFailure::TimedOut:
        return texts.wtTimedOut();
    case WinSendFailure::SecureFailed:
        return texts.wtSecureFailed();
    case WinSendFailure::Network:
        return texts.wtNetworkError();
    case WinSendFailure::StillConnecting:
        return texts.wtStillConnecting();
    case WinSendFailure::StorageFull:
        return texts.wtStorageFull(deviceName);
    case WinSendFailure::ReceiverCannotSave:
        return texts.wtReceiverCannotSave(deviceName);
    case WinSendFailure::CancelledByDevice:
        return texts.wtCancelledByDevice(deviceName);
    case WinSendFailure::ReceiverStopped:
        return texts.wtReceiverStopped();
    // Both leave the switch for the not-reachable sentence below; the more exact wording of an
    // Other failure travels separately, in SendError::message.
    case WinSendFailure::NotReachable:
    case WinSendFailure::Other:
        break;
    }
    return texts.wtNotReachable();
}

QString SendFailureText::refusal(const AppLocalizations& texts, WinSendRefusal refusal, qint64 fileCount) {
    switch (refusal) {
    case WinSendRefusal::tooManyFiles:
        return texts.wtTooManyFiles(fileCount, TransferLimits::kMaxFilesPerManifest);
    // Unlike the file count case, this wording carries no numbers, so fileCount goes unused here.
    case WinSendRefusal::requestTooLarge:
        break;
    }
    return texts.wtFileListTooLong();
}

} // namespace lumadrop
