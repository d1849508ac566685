/*
 * Turns a byte count into a short size text by dividing by 1024 until a unit fits.
 */
#include "send/TransferBytesFormat.h"

#include <array>

namespace lumadrop {

namespace {

constexpr double kStep = 1024.0;
constexpr std::array<const char*, 5> kUnits{"B", "KB", "MB", "GB", "TB"};
// Three significant figures: no decimals from 100, one from 10, two below.
constexpr double kNoDecimalsFrom = 100.0;
constexpr double kOneDecimalFrom = 10.0;

} // namespace

QString TransferBytesFormat::formatTransferBytes(qint64 bytes) {
    if (bytes <= 0) {
        return QStringLiteral("0 B");
    }
    double value = static_cast<double>(bytes);
    std::size_t unit = 0;
    // The second condition stops at the last unit, so huge values stay in TB. For 15360 bytes one
    // division gives 15.0, unit 1 and one decimal: "15.0 KB".
    while (value >= kStep && unit + 1 < kUnits.size()) {
        value /= kStep;
        ++unit;
    }
    const int decimals = unit == 0 || value >= kNoDecimalsFrom ? 0 : value >= kOneDecimalFrom ? 1 : 2;
    return QString::number(value, 'f', decimals) + u' ' + QLatin1StringView(kUnits[unit]);
}

} // namespace lumadrop
