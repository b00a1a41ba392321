/*
 * Runs the API server on its own thread and talks to it over one persistent connection. The
 * constructor returns only once a port is bound, so a client can connect to port() straight away.
 * The percentile lookup expects samples already sorted in ascending order.
 */
#include "support/loopback_server.h"

#include <algorithm>
#include <stdexcept>

namespace zelvora::bench {

namespace asio = boost::asio;
namespace http = boost::beast::http;

LoopbackServer::LoopbackServer(ServerContext ctx) : ctx_(std::move(ctx)) {
    if (ctx_.host_name.empty()) ctx_.host_name = own_host_name();
    BindPlan plan;
    plan.primary = "127.0.0.1";
    plan.port = 0;
    thread_ = std::thread([this, plan] { (void)serve_http(ctx_, plan, control_); });
    // Blocks until the server thread reports its port; no value becomes 0, which counts as
    // failure.
    port_ = control_->wait_until_bound().value_or(0);
    if (!port_) {
        // The destructor does not run when the constructor throws, and destroying a joinable
        // thread would terminate the process.
        thread_.join();
        throw std::runtime_error("server did not bind");
    }
}

LoopbackServer::~LoopbackServer() {
    control_->stop();
    thread_.join();
}

KeepAliveClient::KeepAliveClient(uint16_t port) {
    socket_.connect(asio::ip::tcp::endpoint(asio::ip::make_address("127.0.0.1"), port));
}

http::response<http::string_body> KeepAliveClient::send(http::verb verb, const char* target, std::string body) {
    http::request<http::string_body> req{verb, target, 11};
    req.set(http::field::host, "127.0.0.1");
    if (verb == http::verb::post) req.set(http::field::content_type, "application/json");
    req.body() = std::move(body);
    req.prepare_payload();
    http::write(socket_, req);
    http::response<http::string_body> res;
    http::read(socket_, buffer_, res);
    return res;
}

double percentile(const std::vector<double>& sorted, double p) {
    if (sorted.empty()) return 0;
    // With 200 samples, p 0.99 picks index 198; p 1.0 gives 200, clamped to 199.
    return sorted[std::min(sorted.size() - 1, static_cast<std::size_t>(p * sorted.size()))];
}

}  // namespace zelvora::bench
