#pragma once
// The API server on a free loopback port for the HTTP benchmarks, with a
// plain keep-alive client and the percentile the reports print.
#include <utility>

#include <boost/asio.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <cstdint>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "server/http_server.h"

namespace zelvora::bench {

// Serves `ctx` on 127.0.0.1 on a thread of its own until destroyed.
class LoopbackServer {
public:
    explicit LoopbackServer(ServerContext ctx);
    ~LoopbackServer();
    LoopbackServer(const LoopbackServer&) = delete;
    LoopbackServer& operator=(const LoopbackServer&) = delete;

    uint16_t port() const { return port_; }
    // The context the server answers with, for the in-process baselines.
    ServerContext& context() { return ctx_; }

private:
    ServerContext ctx_;
    std::shared_ptr<HttpServerControl> control_ = std::make_shared<HttpServerControl>();
    std::thread thread_;
    uint16_t port_ = 0;
};

// One keep-alive connection to 127.0.0.1.
class KeepAliveClient {
public:
    explicit KeepAliveClient(uint16_t port);
    boost::beast::http::response<boost::beast::http::string_body> send(boost::beast::http::verb verb,
                                                                       const char* target, std::string body = {});

private:
    boost::asio::io_context io_;
    boost::asio::ip::tcp::socket socket_{io_};
    boost::beast::flat_buffer buffer_;
};

// The value below which the fraction p of the sorted sample lies.
double percentile(const std::vector<double>& sorted, double p);

}  // namespace zelvora::bench
