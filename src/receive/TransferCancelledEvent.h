#pragma once

#include <QString>

namespace lumadrop {

struct TransferCancelledEvent {
    QString transferId;
    QString reason; // always "sender_cancel"
};

} // namespace lumadrop
