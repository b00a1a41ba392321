#pragma once
// A listener on a free loopback port over a fresh books file, and a small
// HTTP client to talk to it.
#include <gtest/gtest.h>

#include <boost/asio.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <map>
#include <memory>
#include <string>
#include <thread>

#include "db/database.h"
#include "support/temp_dir.h"
#include "tally_xml/port9000_server.h"
#include "tally_xml/port9000_state.h"

namespace zelvora::port9000_testing {

struct Reply {
    int status = 0;
    std::map<std::string, std::string> headers;  // as sent
    std::string body;
    bool has(const std::string& name) const { return headers.count(name) > 0; }
};

// One request on its own connection ("Connection: close").
inline Reply http_request(uint16_t port, boost::beast::http::verb verb, const std::string& target,
                          const std::string& body = "", const std::map<std::string, std::string>& headers = {}) {
    namespace asio = boost::asio;
    namespace http = boost::beast::http;
    asio::io_context io;
    asio::ip::tcp::socket socket(io);
    // The calls here take no error code, so a refused connection or a broken read throws instead
    // of returning a half-filled Reply.
    socket.connect({asio::ip::make_address_v4("127.0.0.1"), port});
    http::request<http::string_body> req{verb, target, 11};
    req.set(http::field::host, "127.0.0.1:" + std::to_string(port));
    req.set(http::field::connection, "close");
    for (const auto& [name, value] : headers) req.set(name, value);
    req.body() = body;
    // An empty POST still gets its "Content-Length: 0"; an empty GET is sent without a length.
    if (!body.empty() || verb == http::verb::post) req.prepare_payload();
    http::write(socket, req);

    boost::beast::flat_buffer buffer;
    http::response_parser<http::string_body> parser;
    // Beast's default for a response body is 8 MiB, which a long export could exceed.
    parser.body_limit(256u * 1024u * 1024u);
    http::read(socket, buffer, parser);
    const auto& res = parser.get();
    Reply reply;
    reply.status = static_cast<int>(res.result_int());
    // A repeated header keeps its last value, and lookups in the map are case-sensitive.
    for (const auto& field : res) reply.headers[std::string(field.name_string())] = std::string(field.value());
    reply.body = res.body();
    return reply;
}

inline Reply post(uint16_t port, const std::string& body, const std::map<std::string, std::string>& headers = {}) {
    return http_request(port, boost::beast::http::verb::post, "/", body, headers);
}

class ListenerTest : public ::testing::Test {
protected:
    void SetUp() override {
        auto opened = Database::open(books_.file("books.sqlite"));
        ASSERT_TRUE(opened.ok()) << opened.error();
        db_ = *opened;
        state_ = std::make_shared<Port9000State>();
        auto bound = Port9000Listener::bind(db_, state_, 0);
        ASSERT_TRUE(bound.ok()) << bound.error();
        listener_ = std::move(*bound);
        port_ = listener_->port();
        serving_ = std::thread([this] { listener_->run(); });
    }

    void TearDown() override {
        // TearDown runs even when an ASSERT in SetUp failed, so the listener may be null and the
        // thread not started. stop() comes before join(), which waits for run() to return.
        if (listener_) listener_->stop();
        if (serving_.joinable()) serving_.join();
    }

    // Declared first and so destroyed last, after the members that use the file in it.
    testing::TempDir books_;
    std::shared_ptr<Database> db_;
    std::shared_ptr<Port9000State> state_;
    std::unique_ptr<Port9000Listener> listener_;
    uint16_t port_ = 0;
    std::thread serving_;
};

}  // namespace zelvora::port9000_testing
