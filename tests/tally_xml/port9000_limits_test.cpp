// The Tally listener against clients that hold connections open or push
// from a web page: connection caps, one memory cap for all bodies, a header
// deadline, and a page's request refused before its body is read.
// Addresses 127.0.0.2 and up stand in for other programs.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "db/database.h"
#include "support/peer_socket.h"
#include "support/temp_dir.h"
#include "tally_xml/port9000_server.h"
#include "tally_xml/port9000_state.h"

namespace zelvora {
namespace {

using namespace std::chrono_literals;
using testing::PeerSocket;

std::string push_head(std::size_t length, const std::string& extra = "") {
    return "POST / HTTP/1.1\r\nHost: 127.0.0.1\r\n" + extra + "Content-Length: " + std::to_string(length) +
           "\r\n\r\n";
}

const std::string kStatusRequest = "GET / HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";

class Port9000LimitsTest : public ::testing::Test {
protected:
    void start(port9000::Limits limits) {
        auto opened = Database::open(books_.file("books.sqlite"));
        ASSERT_TRUE(opened.ok()) << opened.error();
        db_ = *opened;
        state_ = std::make_shared<Port9000State>();
        auto bound = Port9000Listener::bind(db_, state_, 0, limits);
        ASSERT_TRUE(bound.ok()) << bound.error();
        listener_ = std::move(*bound);
        serving_ = std::thread([this] { listener_->run(); });
    }
    void TearDown() override {
        if (listener_) listener_->stop();
        if (serving_.joinable()) serving_.join();
    }
    uint16_t port() const { return listener_->port(); }

    // The status request of this machine's own program, on a connection of
    // its own.
    unsigned own_status() {
        PeerSocket own("127.0.0.1", port());
        own.send(kStatusRequest);
        return own.read_status(5s);
    }

    static port9000::Limits patient() {
        port9000::Limits limits;
        limits.header_timeout = 60s;
        limits.idle = 60s;
        limits.transfer = 60s;
        return limits;
    }

    testing::TempDir books_;
    std::shared_ptr<Database> db_;
    std::shared_ptr<Port9000State> state_;
    std::unique_ptr<Port9000Listener> listener_;
    std::thread serving_;
};

TEST_F(Port9000LimitsTest, AWebPagesPushIsRefusedBeforeItsBody) {
    start(patient());
    PeerSocket page("127.0.0.1", port());
    page.send(push_head(10 << 20, "Origin: http://example.com\r\n"));
    const std::string reply = page.read_until_closed(5s);
    EXPECT_EQ(reply.rfind("HTTP/1.1 403", 0), 0u) << reply;
    EXPECT_NE(reply.find("Requests from web pages are not accepted"), std::string::npos);
    EXPECT_EQ(state_->total_requests(), 0u);
}

// Eight pushes that stall one byte short of the largest body: the declared
// bodies are counted at once, so only what fits in the cap is taken on.
TEST_F(Port9000LimitsTest, StalledPushesShareOneMemoryCap) {
    start(patient());
    std::vector<PeerSocket> pushes;
    for (int i = 0; i < 8; ++i) {
        pushes.emplace_back("127.0.0." + std::to_string(2 + i), port());
        pushes.back().send(push_head(port9000::kBodyLimit - 1) + "<ENVELOPE>");
    }
    int held = 0, busy = 0;
    std::size_t holder = 0;
    for (std::size_t i = 0; i < pushes.size(); ++i) {
        const unsigned status = pushes[i].read_status(300ms);
        if (status == 0) ++held, holder = i;
        if (status == 503) ++busy;
    }
    EXPECT_EQ(held, 1);
    EXPECT_EQ(busy, 7);
    // The room kept for this machine's own program takes a push beside them.
    PeerSocket own("127.0.0.1", port());
    const std::string body = "<ENVELOPE></ENVELOPE>";
    own.send(push_head(body.size()) + body);
    EXPECT_EQ(own.read_status(5s), 200u);
    // Once the held push goes, another is taken on.
    pushes.erase(pushes.begin() + static_cast<std::ptrdiff_t>(holder));
    unsigned status = 503;
    for (int attempt = 0; attempt < 50 && status == 503; ++attempt) {
        PeerSocket again("127.0.0.21", port());
        again.send(push_head(port9000::kBodyLimit - 1) + "<ENVELOPE>");
        status = again.read_status(300ms);
    }
    EXPECT_EQ(status, 0u) << "taken on, and waiting for the rest of its body";
}

TEST_F(Port9000LimitsTest, StalledHeadersFromOneAndSeveralAddresses) {
    port9000::Limits limits = patient();
    limits.connections = 8;
    limits.connections_per_peer = 4;
    start(limits);
    auto stall = [&](const std::string& source) {
        PeerSocket s(source, port());
        s.send("POST / HTTP/1.1\r\nHost: 127.0.0.1\r\nX-Padding: aaaa");
        return s;
    };
    std::vector<PeerSocket> held;
    for (int i = 0; i < 4; ++i) held.push_back(stall("127.0.0.2"));
    for (auto& s : held) EXPECT_EQ(s.read_status(100ms), 0u);
    PeerSocket over_peer = stall("127.0.0.2");
    EXPECT_EQ(over_peer.read_status(5s), 503u);
    for (int i = 0; i < 4; ++i) held.push_back(stall("127.0.0.3"));
    PeerSocket over_total = stall("127.0.0.4");
    EXPECT_EQ(over_total.read_status(5s), 503u);
    EXPECT_EQ(own_status(), 200u);
    EXPECT_EQ(own_status(), 200u);
}

TEST_F(Port9000LimitsTest, AnUnfinishedHeaderHasADeadline) {
    port9000::Limits limits = patient();
    limits.header_timeout = 300ms;
    start(limits);
    PeerSocket trickling("127.0.0.2", port());
    trickling.send("POST / HTTP/1.1\r\n");
    bool cut_off = false;
    for (int i = 0; i < 100 && !cut_off; ++i) {
        cut_off = !trickling.send("X");
        if (!cut_off) cut_off = trickling.closed_within(100ms);
    }
    EXPECT_TRUE(cut_off);
    EXPECT_EQ(own_status(), 200u);
}

}  // namespace
}  // namespace zelvora
