/*
 * Formats transfer speed and derives the remaining time from bytes left and speed, with timeLeft
 * wording what secondsLeft computes.
 */
#include "send/TransferTimeText.h"

#include "l10n/AppLocalizations.h"

#include <cmath>

namespace lumadrop {

namespace {

constexpr double kBytesPerMebibyte = 1024.0 * 1024.0;
constexpr qint64 kSecondsPerMinute = 60;

} // namespace

QString TransferTimeText::speed(double speedMBps) { return QStringLiteral("%1 MB/s").arg(speedMBps, 0, 'f', 1); }

std::optional<qint64> TransferTimeText::secondsLeft(qint64 bytesLeft, double speedMBps) {
    // Written as a negation so that NaN is turned away along with zero and negative speeds.
    if (!(speedMBps > 0))
        return std::nullopt;
    // 25 MiB left at 10 MB/s is 2.5, which becomes 3 seconds.
    return qint64(std::ceil(double(bytesLeft) / (speedMBps * kBytesPerMebibyte)));
}

QString TransferTimeText::timeLeft(const AppLocalizations& texts, qint64 bytesLeft, double speedMBps) {
    const std::optional<qint64> left = secondsLeft(bytesLeft, speedMBps);
    if (!left)
        return {};
    if (*left < 1)
        return texts.wtUnderASecond();
    if (*left < kSecondsPerMinute)
        return texts.wtSecondsLeft(*left);
    // 125 seconds gives 2 minutes and 5 seconds.
    return texts.wtMinutesSeconds(*left / kSecondsPerMinute, *left % kSecondsPerMinute);
}

} // namespace lumadrop
