#pragma once
// A whole raw HTTP request, parsed by the same HTTP parser as the server and
// answered by the same dispatcher. Every reply must be one the server can
// send: no exception escaped into a 500, an error body is a JSON object with
// a text `error`, and no header value carries a line break.
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <chrono>
#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

#include "db/database.h"
#include "models/json.h"
#include "server/handlers.h"
#include "server/http_message.h"
#include "server/routes.h"
#include "server/server_context.h"
#include "tally_xml/port9000_state.h"
#include "targets/fail.h"

namespace zelvora::fuzz {

// Books in memory; nothing listens on port 1, so the decision service and
// the test push fail at once instead of waiting.
inline Result<ServerContext> make_http_context() {
    auto opened = Database::open(":memory:");
    if (!opened) return opened.take_error();
    ServerContext ctx;
    ctx.db = *opened;
    ctx.port9000 = std::make_shared<Port9000State>();
    ctx.host_name = "fuzzhost";
    ctx.decision_port = 1;
    ctx.tally_port = 1;
    ctx.decision_read_timeout = std::chrono::milliseconds(50);
    ctx.decision_write_timeout = std::chrono::milliseconds(50);
    return ctx;
}

// The raw bytes as the server's parser reads them, or nothing when the
// parser refuses them (the server answers those with its own 400).
inline std::optional<HttpRequest> parse_raw_request(std::string_view bytes) {
    namespace http = boost::beast::http;
    http::request_parser<http::string_body> parser;
    parser.eager(true);
    parser.header_limit(16 * 1024);
    parser.body_limit(1 << 20);
    boost::beast::error_code ec;
    std::size_t used = 0;
    while (used < bytes.size() && !parser.is_done()) {
        const std::size_t n = parser.put(boost::asio::buffer(bytes.data() + used, bytes.size() - used), ec);
        if (ec == http::error::need_more) break;
        if (ec || n == 0) return std::nullopt;
        used += n;
    }
    if (!parser.is_done()) {
        parser.put_eof(ec);
        if (ec || !parser.is_done()) return std::nullopt;
    }
    const auto& msg = parser.get();
    HttpRequest req;
    req.method = std::string(msg.method_string());
    req.target = std::string(msg.target());
    for (const auto& field : msg) req.headers.emplace_back(field.name_string(), field.value());
    req.body = msg.body();
    req.client = "127.0.0.1:40000";
    return req;
}

// Routes whose work is outside the books: ending the process, and listing
// the machine's addresses through a child process.
inline bool outside_the_books(const HttpRequest& req) {
    const auto match = route_request(req.method, req.target);
    if (match.kind != RouteKind::Api) return false;
    return match.route->handler == &handlers::app_quit || match.route->handler == &handlers::lan_info;
}

inline void check_reply(const HttpResponse& res, const Fail& fail) {
    for (const auto& [name, value] : res.headers)
        if (name.find_first_of("\r\n") != std::string::npos || value.find_first_of("\r\n") != std::string::npos)
            return fail("a header carries a line break: " + name);
    if (res.status >= 400 && !res.body.empty()) {
        auto parsed = parse_json(res.body);
        if (!parsed || !parsed->is_object() || !parsed->contains("error") || !(*parsed)["error"].is_string())
            return fail("error reply without a JSON error: " + res.body.substr(0, 200));
        if (res.status == 500 && (*parsed)["error"].get<std::string>().starts_with("Internal server error"))
            return fail("an exception escaped a handler: " + res.body.substr(0, 300));
    }
}

inline void http_request_one(ServerContext& ctx, std::string_view bytes, const Fail& fail) {
    auto req = parse_raw_request(bytes);
    if (!req || outside_the_books(*req)) return;
    check_reply(dispatch_request(ctx, *req), fail);
}

}  // namespace zelvora::fuzz
