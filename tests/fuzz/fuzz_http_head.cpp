// The server's HTTP/1.1 request parser and its routing: the head as a peer sends it, then the target's
// segments as the handlers read them.
#include "FuzzCheck.h"

#include "core/UriEncoding.h"
#include "receive/FileReceiveUpload.h"
#include "receive/ServerLimits.h"
#include "receive/http/HttpRequestParser.h"
#include "receive/http/RequestRoute.h"

#include <boost/beast/http/error.hpp>

using namespace lumadrop;

namespace {

struct Outcome {
    boost::beast::error_code error;
    bool headerDone = false;
    bool done = false;
    HttpRequestHead head;
    QByteArray body;

    bool operator==(const Outcome& other) const {
        const auto sameHead = [](const HttpRequestHead& a, const HttpRequestHead& b) {
            return a.method == b.method && a.target == b.target && a.version == b.version && a.fields == b.fields &&
                   a.contentLength == b.contentLength && a.chunked == b.chunked && a.keepAlive == b.keepAlive;
        };
        return error == other.error && headerDone == other.headerDone && done == other.done &&
               (!headerDone || sameHead(head, other.head)) && body == other.body;
    }
};

// Feeds input as the connection does: bytes arrive up to each cut, what the parser leaves unused is
// offered again with the next arrival, and the body is read eagerly once the head is in.
Outcome parse(const QByteArray& input, std::initializer_list<qsizetype> cuts) {
    Outcome out;
    HttpRequestParser parser(ServerLimits::kMaxHeaderBytes);
    parser.setBodySink([&out](boost::beast::string_view chunk) {
        out.body.append(chunk.data(), qsizetype(chunk.size()));
        return true;
    });
    qsizetype pos = 0;
    for (const qsizetype cut : cuts) {
        const qsizetype end = std::min(cut, input.size());
        while (pos < end) {
            boost::beast::error_code ec;
            const std::size_t used =
                parser.put(boost::asio::const_buffer(input.constData() + pos, std::size_t(end - pos)), ec);
            pos += qsizetype(used);
            if (ec == boost::beast::http::error::need_more)
                break;
            if (ec) {
                out.error = ec;
                return out;
            }
            if (parser.is_header_done() && !out.headerDone) {
                out.headerDone = true;
                parser.eager(true);
            }
            if (parser.is_done())
                break;
            if (used == 0)
                break;
        }
        if (parser.is_done())
            break;
    }
    out.headerDone = parser.is_header_done();
    out.done = parser.is_done();
    if (out.headerDone)
        out.head = parser.head();
    return out;
}

void checkRoute(const HttpRequestHead& head) {
    const RequestRoute route = RequestRoute::of(head.method, head.target);
    fuzz::check(route == RequestRoute::of(head.method, head.target), "routing is deterministic");
    if (route.kind != RequestRoute::Kind::fileReceive)
        return;
    const std::optional<QString> name = UriEncoding::decodeComponentStrict(route.encodedName);
    fuzz::check(name == UriEncoding::decodeComponentStrict(route.encodedName), "name decoding is deterministic");
    if (!name)
        return;
    fuzz::check(UriEncoding::decodeComponentStrict(UriEncoding::encodeComponent(*name)) == name,
                "a decoded name encodes back to itself");
    const QString stored = FileReceiveUpload::sanitizeFileName(*name);
    fuzz::check(!stored.contains(u'/') && !stored.contains(u'\\') && !stored.contains(QStringLiteral("..")),
                "a stored name is one entry of the save folder");
    fuzz::check(std::none_of(stored.begin(), stored.end(), [](QChar c) { return c.unicode() <= 0x1F; }),
                "a stored name has no control characters");
    fuzz::check(FileReceiveUpload::sanitizeFileName(stored) == stored, "sanitising a stored name keeps it");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QByteArray input = fuzz::bytesOf(data, size);
    const qsizetype n = input.size();
    const Outcome whole = parse(input, {n});
    fuzz::check(parse(input, {n}) == whole, "parsing is deterministic");
    const qsizetype first = n == 0 ? 0 : qsizetype(data[0]) % (n + 1);
    // Where TCP happens to split the stream changes nothing, except that a head refused when it arrives
    // whole may, when it trickles in, wait for its end before its fields are read (the head timeout and
    // the header limit still end it).
    const Outcome split = parse(input, {first, first + (n - first) / 2, n});
    const bool stillWaiting = whole.error && !split.error && !split.headerDone;
    fuzz::check(split == whole || stillWaiting, "split arrival parses the same");
    if (whole.headerDone)
        checkRoute(whole.head);
    return 0;
}
