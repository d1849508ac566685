#pragma once

#include "core/Result.h"
#include "protocol/TransferLimits.h"

#include <QByteArray>

#include <optional>

namespace lumadrop {

// Collects a request body under a hard cap: refused by its declared length before any byte is
// read, and as soon as the bytes actually received pass the cap, whatever the header said.
class RequestBodyReader {
public:
    static constexpr const char* kTooLarge = "request_body_too_large";
    static constexpr const char* kNotUtf8 = "invalid_utf8";

    explicit RequestBodyReader(std::optional<qint64> contentLength,
                               qint64 limit = TransferLimits::kMaxRequestBodyBytes);

    // False once the body is refused; the caller stops reading and releases the stream.
    bool refused() const { return _refused; }
    bool append(const char* data, qint64 size);
    // The body's bytes once checked to be well-formed UTF-8, or kTooLarge / kNotUtf8.
    Result<QByteArray> finish() const;

private:
    qint64 _limit;
    bool _refused = false;
    QByteArray _bytes;
};

} // namespace lumadrop
