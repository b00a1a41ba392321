// The API server against clients that hold connections open: caps in total
// and per address, header bytes counted in the memory cap, a deadline for
// an unfinished header, and this machine's own requests served throughout.
// Addresses 127.0.0.2 and up stand in for other machines on the network.
#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include "server_fixture.h"
#include "support/peer_socket.h"

namespace zelvora {
namespace {

using namespace std::chrono_literals;
using testing::PeerSocket;

// The start of a request whose header never ends.
std::string stalled_header(std::size_t padding) {
    return "GET /api/companies HTTP/1.1\r\nHost: 127.0.0.1\r\nX-Padding: " + std::string(padding, 'a');
}

class ConnectionLimitsTest : public ::testing::Test {
protected:
    void start(ServerContext ctx) {
        auto opened = Database::open(dir_.file("books.sqlite"));
        ASSERT_TRUE(opened.ok()) << opened.error();
        ctx.db = *opened;
        server_ = std::make_unique<testing::RunningServer>(ctx);
        ASSERT_TRUE(server_->bound());
    }
    uint16_t port() const { return server_->port(); }

    // The machine's own request, on a connection of its own, answered in
    // good time (the stalled clients' deadlines here are a minute).
    void expect_own_request_answered() {
        auto reply = std::async(std::launch::async, [this] { return server_->get("/api/companies"); });
        ASSERT_EQ(reply.wait_for(5s), std::future_status::ready);
        EXPECT_EQ(reply.get().status, 200u);
    }

    // Opens `count` connections from `source`, each sending `bytes`.
    std::vector<PeerSocket> open_stalled(const std::string& source, int count, const std::string& bytes) {
        std::vector<PeerSocket> out;
        for (int i = 0; i < count; ++i) {
            out.emplace_back(source, port());
            out.back().send(bytes);
        }
        return out;
    }

    testing::TempDir dir_;
    std::unique_ptr<testing::RunningServer> server_;
};

ServerContext patient_context() {
    ServerContext ctx;
    ctx.header_timeout = 60s;
    ctx.idle_timeout = 60s;
    return ctx;
}

TEST_F(ConnectionLimitsTest, OneAddressGetsItsCapAndNoMore) {
    ServerContext ctx = patient_context();
    ctx.max_connections_per_peer = 8;
    start(ctx);
    auto held = open_stalled("127.0.0.2", 8, stalled_header(1000));
    for (auto& s : held) EXPECT_EQ(s.read_status(200ms), 0u) << "a connection within the cap is kept waiting";
    for (int i = 0; i < 4; ++i) {
        PeerSocket over("127.0.0.2", port());
        over.send(stalled_header(1000));
        const std::string reply = over.read_until_closed(5s);
        EXPECT_EQ(reply.rfind("HTTP/1.1 503", 0), 0u) << reply;
        EXPECT_NE(reply.find("too many open connections"), std::string::npos) << reply;
    }
    expect_own_request_answered();
    // Another address has a cap of its own.
    PeerSocket third("127.0.0.3", port());
    third.send("GET /api/companies HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n");
    EXPECT_EQ(third.read_status(5s), 200u);

    // A connection that ends gives its room back.
    held.pop_back();
    unsigned status = 0;
    for (int attempt = 0; attempt < 50 && status != 200; ++attempt) {
        PeerSocket again("127.0.0.2", port());
        again.send("GET /api/companies HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n");
        status = again.read_status(5s);
        if (status != 200) std::this_thread::sleep_for(100ms);
    }
    EXPECT_EQ(status, 200u);
}

TEST_F(ConnectionLimitsTest, ManyAddressesFillTheTotalButNotTheMachinesOwnRoom) {
    ServerContext ctx = patient_context();
    ctx.max_connections = 24;
    ctx.max_connections_per_peer = 8;
    start(ctx);
    std::vector<PeerSocket> held;
    for (const char* source : {"127.0.0.2", "127.0.0.3", "127.0.0.4"})
        for (auto& s : open_stalled(source, 8, stalled_header(1000))) held.push_back(std::move(s));
    for (auto& s : held) EXPECT_EQ(s.read_status(100ms), 0u);
    PeerSocket over("127.0.0.5", port());
    over.send(stalled_header(10));
    EXPECT_EQ(over.read_status(5s), 503u);
    // The machine's own connections are not counted against the others' total.
    std::vector<std::unique_ptr<testing::HttpConnection>> own;
    for (int i = 0; i < 4; ++i) {
        own.push_back(std::make_unique<testing::HttpConnection>(port()));
        EXPECT_EQ(own.back()->request("GET", "/api/companies").status, 200u);
    }
    expect_own_request_answered();
}

// 64 connections from eight addresses, each with 60 KiB of header that never
// ends, against a 1 MiB cap: the memory the headers take is refused past the
// cap, while this machine's own requests still find room.
TEST_F(ConnectionLimitsTest, StalledHeadersStayUnderTheMemoryCap) {
    ServerContext ctx = patient_context();
    ctx.body_memory_limit = 1 << 20;
    start(ctx);
    std::vector<PeerSocket> held;
    for (int a = 2; a < 10; ++a)
        for (auto& s : open_stalled("127.0.0." + std::to_string(a), 8, stalled_header(60 * 1024)))
            held.push_back(std::move(s));
    int busy = 0, waiting = 0;
    for (auto& s : held) {
        const unsigned status = s.read_status(300ms);
        if (status == 503) ++busy;
        if (status == 0) ++waiting;
    }
    EXPECT_EQ(busy + waiting, 64);
    // No more headers are held than fit in the cap; the rest were turned away.
    EXPECT_LE(waiting, static_cast<int>((1 << 20) / (60 * 1024)));
    EXPECT_GT(busy, 40);
    expect_own_request_answered();
    expect_own_request_answered();
}

TEST_F(ConnectionLimitsTest, AnUnfinishedHeaderHasADeadlineOfItsOwn) {
    ServerContext ctx;
    ctx.header_timeout = 300ms;
    ctx.idle_timeout = 60s;
    start(ctx);
    PeerSocket trickling("127.0.0.2", port());
    trickling.send("GET /api/companies HTTP/1.1\r\n");
    PeerSocket idle("127.0.0.2", port());
    // Bytes that keep coming do not move the deadline on.
    bool cut_off = false;
    for (int i = 0; i < 100 && !cut_off; ++i) {
        cut_off = !trickling.send("X");
        if (!cut_off) cut_off = trickling.closed_within(100ms);
    }
    EXPECT_TRUE(cut_off);
    // A connection that has sent nothing is idle, not stalled in a header.
    EXPECT_FALSE(idle.closed_within(500ms));
    idle.send("GET /api/companies HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n");
    EXPECT_EQ(idle.read_status(5s), 200u);
}

}  // namespace
}  // namespace zelvora
