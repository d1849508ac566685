#pragma once

#include <QByteArray>

namespace lumadrop {

// Which of the server's routes a request head names, read from its method and target alone. The
// transfer id and the file name are the target's segments as sent: the handlers decode and check them.
struct RequestRoute {
    enum class Kind { notFound, transferRequest, result, cancel, fileReceive, manifestPage, batchReceive };

    Kind kind = Kind::notFound;
    QByteArray transferId;  // result, cancel, fileReceive, manifestPage
    QByteArray encodedName; // fileReceive: still percent-encoded; manifestPage: the page's number; batchReceive:
                            // "<first>-<last>"

    // The query, if any, is ignored.
    static RequestRoute of(const QByteArray& method, const QByteArray& target);

    bool operator==(const RequestRoute&) const = default;
};

} // namespace lumadrop
