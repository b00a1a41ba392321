// The API server under clients that stall: bodies that stop arriving and
// replies that nobody reads are cut off after the transfer deadline, memory
// held by unfinished bodies is capped, and slow but steady transfers finish.
// Deadlines are made short through the server's own settings.
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "db/sqlite.h"
#include "server_fixture.h"

namespace zelvora {
namespace {

using namespace std::chrono_literals;
using testing::RunningServer;
using testing::TempDir;

// The resident set of this process, which the server under test shares.
long rss_mib() {
    std::ifstream in("/proc/self/status");
    for (std::string line; std::getline(in, line);)
        if (line.rfind("VmRSS:", 0) == 0) return std::stol(line.substr(6)) / 1024;
    return -1;
}

// A bare blocking client socket, for clients that misbehave.
class RawClient {
public:
    explicit RawClient(uint16_t port, int receive_buffer = 0) {
        fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (receive_buffer > 0) ::setsockopt(fd_, SOL_SOCKET, SO_RCVBUF, &receive_buffer, sizeof receive_buffer);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_port = htons(port);
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        connected_ = ::connect(fd_, reinterpret_cast<const sockaddr*>(&addr), sizeof addr) == 0;
    }
    ~RawClient() { close(); }
    RawClient(const RawClient&) = delete;
    RawClient& operator=(const RawClient&) = delete;

    bool connected() const { return connected_; }
    bool send_all(std::string_view bytes) {
        while (!bytes.empty()) {
            const ssize_t n = ::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL);
            if (n <= 0) return false;
            bytes.remove_prefix(static_cast<std::size_t>(n));
        }
        return true;
    }
    // Everything the server sends until it closes the connection, or until
    // `limit` passes without a byte (then `closed` stays false).
    std::string read_until_closed(std::chrono::milliseconds limit, bool& closed) {
        std::string out;
        closed = false;
        char buffer[64 * 1024];
        for (;;) {
            pollfd p{fd_, POLLIN, 0};
            if (::poll(&p, 1, static_cast<int>(limit.count())) <= 0) return out;
            const ssize_t n = ::recv(fd_, buffer, sizeof buffer, 0);
            if (n <= 0) {
                closed = true;
                return out;
            }
            out.append(buffer, static_cast<std::size_t>(n));
        }
    }
    // One read: the bytes, or nothing once the server has closed.
    std::string receive_some() {
        char buffer[16 * 1024];
        const ssize_t n = ::recv(fd_, buffer, sizeof buffer, 0);
        return n > 0 ? std::string(buffer, static_cast<std::size_t>(n)) : std::string();
    }
    void close() {
        if (fd_ >= 0) ::close(fd_);
        fd_ = -1;
    }

private:
    int fd_ = -1;
    bool connected_ = false;
};

std::string post_head(std::string_view target, std::uint64_t length) {
    return "POST " + std::string(target) + " HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: application/json\r\n"
           "Content-Length: " + std::to_string(length) + "\r\n\r\n";
}

class DeadlineTest : public ::testing::Test {
protected:
    void start(std::chrono::milliseconds transfer, std::uint64_t memory_limit = 256ull << 20) {
        auto opened = Database::open(dir_.file("books.sqlite"));
        ASSERT_TRUE(opened.ok()) << opened.error();
        db_ = *opened;
        ServerContext ctx;
        ctx.db = db_;
        ctx.transfer_timeout = transfer;
        ctx.body_memory_limit = memory_limit;
        server_ = std::make_unique<RunningServer>(ctx);
        ASSERT_TRUE(server_->bound());
    }
    uint16_t port() const { return server_->port(); }

    TempDir dir_;
    std::shared_ptr<Database> db_;
    std::unique_ptr<RunningServer> server_;
};

TEST_F(DeadlineTest, StalledBodiesAreDroppedAndTheirMemoryReturns) {
    // Long enough for all three bodies to arrive before the first is
    // dropped, even on a busy machine.
    start(5s);
    // Large enough that each body is a mapping of its own, which goes back
    // to the system once freed.
    constexpr std::uint64_t kBody = 40ull << 20;
    const long before = rss_mib();
    std::vector<std::unique_ptr<RawClient>> clients;
    const std::string filler(1 << 20, ' ');
    for (int i = 0; i < 3; ++i) {
        auto client = std::make_unique<RawClient>(port());
        ASSERT_TRUE(client->connected());
        ASSERT_TRUE(client->send_all(post_head("/api/ledgers", kBody)));
        // All but the last byte.
        for (std::uint64_t sent = 0; sent + 1 < kBody;) {
            const auto n = std::min<std::uint64_t>(filler.size(), kBody - 1 - sent);
            ASSERT_TRUE(client->send_all(std::string_view(filler).substr(0, n)));
            sent += n;
        }
        clients.push_back(std::move(client));
    }
    // The server holds what arrived...
    long held = 0;
    for (auto until = std::chrono::steady_clock::now() + 10s; std::chrono::steady_clock::now() < until;) {
        held = rss_mib() - before;
        if (held >= 100) break;
        std::this_thread::sleep_for(20ms);
    }
    EXPECT_GE(held, 100) << "the stalled bodies were never held";

    // ...until the deadline passes: then every connection is closed unanswered.
    for (auto& client : clients) {
        bool closed = false;
        const std::string reply = client->read_until_closed(10s, closed);
        EXPECT_TRUE(closed);
        EXPECT_EQ(reply, "");
    }
    long after = 0;
    for (auto until = std::chrono::steady_clock::now() + 5s; std::chrono::steady_clock::now() < until;) {
        after = rss_mib() - before;
        if (after < 30) break;
        std::this_thread::sleep_for(20ms);
    }
    EXPECT_LT(after, 30) << "memory of dropped bodies was kept";
    EXPECT_EQ(server_->get("/api/units").status, 200u);
}

TEST_F(DeadlineTest, SlowButSteadyTransfersFinish) {
    start(300ms);
    // A body that takes several deadlines to arrive, a piece at a time.
    const std::string body = R"({"name":"Slow Upload Ledger","group_id":1})";
    RawClient client(port());
    ASSERT_TRUE(client.connected());
    ASSERT_TRUE(client.send_all(post_head("/api/ledgers", body.size())));
    for (char c : body) {
        ASSERT_TRUE(client.send_all(std::string_view(&c, 1)));
        std::this_thread::sleep_for(30ms);  // over a second in all
    }
    bool closed = false;
    const std::string reply = client.read_until_closed(1s, closed);
    EXPECT_EQ(reply.rfind("HTTP/1.1 200", 0), 0u) << reply;
    EXPECT_FALSE(closed);  // kept alive

    // A reply read slowly but steadily arrives whole.
    ASSERT_TRUE(db_->with_connection([](sqlite3* conn) {
        return sqlite::exec(conn,
                            "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 3000) "
                            "INSERT INTO ledgers (company_id, name, group_id, opening_balance, is_debit) "
                            "SELECT 1, 'Steady Reader ' || i, 1, 0, 1 FROM n")
            .ok();
    }));
    const std::size_t whole = server_->get("/api/ledgers").body.size();
    ASSERT_GT(whole, 500'000u);
    RawClient reader(port(), 4096);
    ASSERT_TRUE(reader.send_all("GET /api/ledgers HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n"));
    std::string got;
    for (;;) {
        std::this_thread::sleep_for(2ms);
        const std::string piece = reader.receive_some();
        if (piece.empty()) break;
        got += piece;
    }
    const auto body_at = got.find("\r\n\r\n");
    ASSERT_NE(body_at, std::string::npos);
    EXPECT_EQ(got.size() - body_at - 4, whole);
}

TEST_F(DeadlineTest, RepliesNobodyReadsAreCutOff) {
    start(400ms);
    ASSERT_TRUE(db_->with_connection([](sqlite3* conn) {
        return sqlite::exec(conn,
                            "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 60000) "
                            "INSERT INTO ledgers (company_id, name, group_id, opening_balance, is_debit) "
                            "SELECT 1, 'Unread Reply Ledger ' || i, 1, 0, 1 FROM n")
            .ok();
    }));
    const std::size_t whole = server_->get("/api/ledgers").body.size();
    // Far more than the socket buffers on both ends can take.
    ASSERT_GT(whole, 10'000'000u);

    std::vector<std::unique_ptr<RawClient>> clients;
    for (int i = 0; i < 4; ++i) {
        auto client = std::make_unique<RawClient>(port(), 4096);
        ASSERT_TRUE(client->connected());
        ASSERT_TRUE(client->send_all("GET /api/ledgers HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n"));
        clients.push_back(std::move(client));
    }
    // Nobody reads for several deadlines; the server gives up on them.
    std::this_thread::sleep_for(2500ms);
    for (auto& client : clients) {
        bool closed = false;
        const std::string got = client->read_until_closed(5s, closed);
        EXPECT_TRUE(closed);
        EXPECT_LT(got.size(), whole);
    }
    EXPECT_EQ(server_->get("/api/units").status, 200u);
}

TEST_F(DeadlineTest, BodyMemoryIsCappedAcrossConnections) {
    start(10s, 12ull << 20);
    // One client holds 8 MiB of the 12 by declaring it, then sends slowly.
    RawClient holder(port());
    ASSERT_TRUE(holder.send_all(post_head("/api/ledgers", 8ull << 20)));
    ASSERT_TRUE(holder.send_all("{"));
    std::this_thread::sleep_for(100ms);

    // A second large body would go over: refused at once, with a JSON error.
    {
        RawClient second(port());
        ASSERT_TRUE(second.send_all(post_head("/api/ledgers", 6ull << 20)));
        bool closed = false;
        const std::string reply = second.read_until_closed(5s, closed);
        EXPECT_EQ(reply.rfind("HTTP/1.1 503", 0), 0u) << reply;
        EXPECT_NE(reply.find("{\"error\":\"The server is busy"), std::string::npos) << reply;
    }
    // Small requests still pass.
    EXPECT_EQ(server_->post("/api/ledgers", R"({"name":"Small While Busy","group_id":1})").status, 200u);

    // Once the holder goes, the memory is free again.
    holder.close();
    std::this_thread::sleep_for(100ms);
    RawClient third(port());
    const std::string body(6u << 20, ' ');
    ASSERT_TRUE(third.send_all(post_head("/api/ledgers", body.size())));
    ASSERT_TRUE(third.send_all(body));
    bool closed = false;
    const std::string reply = third.read_until_closed(1s, closed);  // kept alive after its reply
    EXPECT_EQ(reply.rfind("HTTP/1.1 400", 0), 0u) << reply.substr(0, 200);  // not a ledger, but read
}

}  // namespace
}  // namespace zelvora
