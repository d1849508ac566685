#pragma once

#include <QByteArray>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace lumadrop::fuzz {

// A broken invariant is a crash to libFuzzer: it keeps the input as an artifact and stops the run.
inline void check(bool holds, const char* invariant) {
    if (!holds) {
        std::fprintf(stderr, "fuzz invariant broken: %s\n", invariant);
        std::abort();
    }
}

// The input without a copy, so that AddressSanitizer sees a read one byte past its end.
inline QByteArray bytesOf(const std::uint8_t* data, std::size_t size) {
    return QByteArray::fromRawData(reinterpret_cast<const char*>(data), qsizetype(size));
}

} // namespace lumadrop::fuzz
