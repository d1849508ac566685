#pragma once

#include <QString>

#include <optional>

namespace lumadrop {

class AppLocalizations;

// Speed and remaining time of a running transfer, as shown next to its progress.
class TransferTimeText {
public:
    // "12.5 MB/s" (MiB per second, one decimal, a decimal point in every language).
    static QString speed(double speedMBps);
    // Whole seconds still needed at this speed, rounded up; none while the speed is unknown (0).
    static std::optional<qint64> secondsLeft(qint64 bytesLeft, double speedMBps);
    // "under a second", "N seconds left" below a minute, else minutes and seconds; empty while the speed
    // is unknown.
    static QString timeLeft(const AppLocalizations& texts, qint64 bytesLeft, double speedMBps);
};

} // namespace lumadrop
