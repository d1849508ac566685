#pragma once

#include <QString>

namespace lumadrop {

// A failure as a value: a short code (a wire code where one exists) and a human-readable message.
struct Error {
    QString code;
    QString message;

    bool operator==(const Error&) const = default;
};

} // namespace lumadrop
