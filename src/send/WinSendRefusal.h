#pragma once

namespace lumadrop {

// Why a basket cannot be sent at all: it is beyond what one transfer request may carry.
enum class WinSendRefusal {
    tooManyFiles,    // more files than one manifest may list
    requestTooLarge, // the request body would pass the receiver's size limit (long names, many files)
};

} // namespace lumadrop
