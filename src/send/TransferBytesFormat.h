#pragma once

#include <QString>

namespace lumadrop {

// Sizes as shown with transfers: binary steps, English units and a decimal point in every language.
class TransferBytesFormat {
public:
    // "0 B", "512 B", "1.50 KB", "15.0 KB", "150 KB"; nothing above TB.
    static QString formatTransferBytes(qint64 bytes);
};

} // namespace lumadrop
