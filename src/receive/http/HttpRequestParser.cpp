/*
 * Turns the callbacks of Beast's parser into a request head and a stream of body pieces. The
 * request line and fields are collected first, on_header_impl() then adds what follows from them,
 * and plain and chunked bodies both end in _deliver(), which counts the bytes and passes them to
 * the sink.
 */
#include "receive/http/HttpRequestParser.h"

#include <limits>

namespace lumadrop {

namespace http = boost::beast::http;

HttpRequestParser::HttpRequestParser(std::size_t headerLimit) {
    header_limit(std::uint32_t(headerLimit));
    // Body size is judged by the handlers; a finite number avoids the "no limit" bug of Boost 1.74.
    body_limit(std::numeric_limits<std::uint64_t>::max());
}

void HttpRequestParser::on_request_impl(http::verb, boost::beast::string_view methodText,
                                        boost::beast::string_view target, int version, error_code&) {
    // Copied, since the views point into the caller's input buffer, which is reused after the
    // call.
    _head.method = QByteArray(methodText.data(), qsizetype(methodText.size()));
    _head.target = QByteArray(target.data(), qsizetype(target.size()));
    _head.version = version;
}

// The base class demands this override, but a request parser does not reach it.
void HttpRequestParser::on_response_impl(int, boost::beast::string_view, int, error_code& ec) {
    ec = http::error::bad_method;
}

void HttpRequestParser::on_field_impl(http::field, boost::beast::string_view nameText, boost::beast::string_view value,
                                      error_code&) {
    _head.fields.append(
        {QByteArray(nameText.data(), qsizetype(nameText.size())), QByteArray(value.data(), qsizetype(value.size()))});
}

void HttpRequestParser::on_header_impl(error_code&) {
    _head.chunked = chunked();
    _head.keepAlive = keep_alive();
    // Lengths beyond the signed range are clamped: 2^63 becomes 2^63 - 1 instead of turning
    // negative. Without the header contentLength stays empty, which differs from a declared 0.
    if (const boost::optional<std::uint64_t> length = content_length()) {
        _head.contentLength = *length > std::uint64_t(std::numeric_limits<qint64>::max())
                                  ? std::numeric_limits<qint64>::max()
                                  : qint64(*length);
    }
}

void HttpRequestParser::on_body_init_impl(const boost::optional<std::uint64_t>&, error_code&) {}

std::size_t HttpRequestParser::on_body_impl(boost::beast::string_view body, error_code& ec) {
    return _deliver(body, ec);
}

void HttpRequestParser::on_chunk_header_impl(std::uint64_t, boost::beast::string_view, error_code&) {}

std::size_t HttpRequestParser::on_chunk_body_impl(std::uint64_t, boost::beast::string_view body, error_code& ec) {
    return _deliver(body, ec);
}

void HttpRequestParser::on_finish_impl(error_code&) {}

std::size_t HttpRequestParser::_deliver(boost::beast::string_view body, error_code& ec) {
    // Counted before the sink decides, so a refused piece is included. Chunk framing is not part
    // of the count.
    _bodyBytes += qint64(body.size());
    // Without a sink the bytes are counted and dropped, which is how a body is drained.
    if (_sink && !_sink(body)) {
        ec = boost::asio::error::operation_aborted;
        return 0;
    }
    return body.size();
}

} // namespace lumadrop
