#pragma once

#include "l10n/AppLocalizations.h"

#include <cmath>

// The update texts that the banner and the settings' about card word alike.
namespace lumadrop::UpdateTexts {

// The download's share in whole percent, halves rounded away from zero.
inline QString downloading(const AppLocalizations& texts, double progress) {
    return texts.wuDownloading(std::lround(progress * 100));
}

// "Update downloaded.", followed by the wait for the running transfer when one runs.
inline QString ready(const AppLocalizations& texts, bool transferBusy) {
    return transferBusy ? texts.wuReady() + QLatin1Char(' ') + texts.wuAfterTransfer() : texts.wuReady();
}

} // namespace lumadrop::UpdateTexts
