/*
 * Gathers a body chunk by chunk up to a limit, and checks its encoding only in finish(), when no
 * character can still be split between chunks.
 */
#include "protocol/RequestBodyReader.h"

#include "protocol/LocalTransferPolicy.h"

namespace lumadrop {

RequestBodyReader::RequestBodyReader(std::optional<qint64> contentLength, qint64 limit) : _limit(limit) {
    _refused = contentLength && *contentLength > limit;
}

bool RequestBodyReader::append(const char* data, qint64 size) {
    if (_refused)
        return false;
    if (qint64(_bytes.size()) + size > _limit) {
        _refused = true;
        // Gives up what was collected; a refusal is final, so these bytes are not needed again.
        _bytes = QByteArray();
        return false;
    }
    _bytes.append(data, size);
    return true;
}

Result<QByteArray> RequestBodyReader::finish() const {
    if (_refused)
        return Result<QByteArray>::failure(kTooLarge);
    if (!LocalTransferPolicy::isValidUtf8(_bytes))
        return Result<QByteArray>::failure(kNotUtf8, "The request body is not valid UTF-8.");
    return _bytes;
}

} // namespace lumadrop
