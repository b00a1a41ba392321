/*
 * Speaks HTTP/1.1 over one blocking Boost.Beast socket and copies each response into a plain
 * HttpReply. The constructor connects; request() builds and writes a message, then hands over to
 * read_reply(), while http_raw() pairs send_raw() with the same reader. The socket and its read
 * buffer live together in Impl, so replies must be read in the order their requests were sent.
 * Connect, write and read errors arrive as error codes and are rethrown with the failing step
 * named.
 */
#include "support/http_client.h"

#include <boost/asio.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <stdexcept>

namespace zelvora::testing {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using tcp = asio::ip::tcp;

std::optional<std::string> HttpReply::header(std::string_view name) const {
    for (const auto& [key, value] : headers)
        if (beast::iequals(key, beast::string_view(name.data(), name.size()))) return value;
    return std::nullopt;
}

struct HttpConnection::Impl {
    asio::io_context io;
    tcp::socket socket{io};
    // Kept for the life of the connection, since a read may take in bytes beyond the current
    // response; a buffer local to read_reply() would lose the start of the next one.
    beast::flat_buffer buffer;
    std::string host;
};

HttpConnection::HttpConnection(uint16_t port, std::string address) : impl_(std::make_unique<Impl>()) {
    boost::system::error_code ec;
    impl_->socket.connect(tcp::endpoint(asio::ip::make_address(address), port), ec);
    if (ec) throw std::runtime_error("connect to port " + std::to_string(port) + ": " + ec.message());
    impl_->host = address + ":" + std::to_string(port);
}

HttpConnection::~HttpConnection() {
    boost::system::error_code ignored;
    impl_->socket.close(ignored);
}

HttpReply HttpConnection::request(std::string_view method, std::string_view target, std::string_view body,
                                  const HeaderList& headers) {
    http::request<http::string_body> req;
    req.method_string(beast::string_view(method.data(), method.size()));
    req.target(beast::string_view(target.data(), target.size()));
    req.version(11);
    bool host_given = false;
    for (const auto& [name, value] : headers) {
        if (beast::iequals(name, "Host")) {
            // Set even for an empty value, so that neither the empty header nor the default below
            // is sent.
            host_given = true;
            if (value.empty()) continue;
        }
        // insert(), unlike set(), keeps repeated names as separate headers.
        req.insert(name, value);
    }
    if (!host_given) req.set(http::field::host, impl_->host);
    req.body() = std::string(body);
    // Adds Content-Length, which is 0 for a POST or PUT without a body; a GET without one goes out
    // with its headers unchanged.
    if (!body.empty() || method == "POST" || method == "PUT") req.prepare_payload();
    boost::system::error_code ec;
    http::write(impl_->socket, req, ec);
    if (ec) throw std::runtime_error("send: " + ec.message());
    return read_reply(method == "HEAD");
}

void HttpConnection::send_raw(std::string_view bytes) {
    boost::system::error_code ec;
    asio::write(impl_->socket, asio::buffer(bytes.data(), bytes.size()), ec);
    if (ec) throw std::runtime_error("send: " + ec.message());
}

HttpReply HttpConnection::read_reply(bool head) {
    http::response_parser<http::string_body> parser;
    parser.body_limit(std::numeric_limits<std::uint64_t>::max());
    // A HEAD reply may announce a Content-Length with no body after it; without the skip the read
    // would wait for those bytes.
    parser.skip(head);
    boost::system::error_code ec;
    http::read(impl_->socket, impl_->buffer, parser, ec);
    if (ec) throw std::runtime_error("read: " + ec.message());
    const auto& res = parser.get();
    HttpReply reply;
    reply.status = res.result_int();
    for (const auto& field : res) reply.headers.emplace_back(field.name_string(), field.value());
    reply.body = res.body();
    return reply;
}

HttpReply http_request(uint16_t port, std::string_view method, std::string_view target, std::string_view body,
                       const HeaderList& headers) {
    HttpConnection connection(port);
    return connection.request(method, target, body, headers);
}

HttpReply http_raw(uint16_t port, std::string_view bytes) {
    HttpConnection connection(port);
    connection.send_raw(bytes);
    return connection.read_reply();
}

}  // namespace zelvora::testing
