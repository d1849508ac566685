#pragma once

#include "receive/http/HttpRequestHead.h"

#include <boost/beast/http/basic_parser.hpp>

#include <boost/asio/error.hpp>
#include <functional>

namespace lumadrop {

// Incremental HTTP/1.1 request parser: collects the head, then hands body bytes to a sink as they
// arrive (plain or chunked), so bodies of any size stream through a bounded buffer.
class HttpRequestParser : public boost::beast::http::basic_parser<true> {
public:
    using error_code = boost::beast::error_code;
    // Returns false to stop parsing (the parse then fails with operation_canceled).
    using BodySink = std::function<bool(boost::beast::string_view chunk)>;

    explicit HttpRequestParser(std::size_t headerLimit);

    const HttpRequestHead& head() const { return _head; }
    void setBodySink(BodySink sink) { _sink = std::move(sink); }
    qint64 bodyBytesSeen() const { return _bodyBytes; }

private:
    void on_request_impl(boost::beast::http::verb method, boost::beast::string_view methodText,
                         boost::beast::string_view target, int version, error_code& ec) override;
    void on_response_impl(int code, boost::beast::string_view reason, int version, error_code& ec) override;
    void on_field_impl(boost::beast::http::field name, boost::beast::string_view nameText,
                       boost::beast::string_view value, error_code& ec) override;
    void on_header_impl(error_code& ec) override;
    void on_body_init_impl(const boost::optional<std::uint64_t>& contentLength, error_code& ec) override;
    std::size_t on_body_impl(boost::beast::string_view body, error_code& ec) override;
    void on_chunk_header_impl(std::uint64_t size, boost::beast::string_view extensions, error_code& ec) override;
    std::size_t on_chunk_body_impl(std::uint64_t remain, boost::beast::string_view body, error_code& ec) override;
    void on_finish_impl(error_code& ec) override;

    std::size_t _deliver(boost::beast::string_view body, error_code& ec);

    HttpRequestHead _head;
    BodySink _sink;
    qint64 _bodyBytes = 0;
};

} // namespace lumadrop
