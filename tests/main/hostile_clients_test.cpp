// The real executable, with a desktop's usual 1 024 descriptors, against
// clients that hold connections open on both ports: its resident set stays
// within the memory caps and this machine's own requests are answered
// throughout. Addresses 127.0.0.2 and up stand in for other machines.
#include <sys/resource.h>

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include "main/zelvora_process.h"
#include "support/http_client.h"
#include "support/peer_socket.h"
#include "support/temp_dir.h"

namespace zelvora::testing {
namespace {

constexpr long kMiB = 1024;  // in KiB, as /proc reports

long rss_kb(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(in, line);)
        if (line.rfind("VmRSS:", 0) == 0) return std::stol(line.substr(6));
    return -1;
}

// Runs the program with a soft limit of 1 024 descriptors (the test itself
// keeps its own, larger limit to open the clients).
void start_with_desktop_descriptors(ZelvoraCopy& program) {
    rlimit ours{};
    ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &ours), 0);
    rlimit desktop = ours;
    desktop.rlim_cur = std::min<rlim_t>(1024, ours.rlim_max);
    ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &desktop), 0);
    program.start();
    ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &ours), 0);
    ASSERT_TRUE(program.wait_for_output("[Zelvora] Open the page in a browser")) << program.out() << program.err();
    ASSERT_TRUE(eventually([] { return port_answers(9000); }));
}

// The machine's own request on each port, on fresh connections.
void expect_own_requests_answered() {
    auto page = std::async(std::launch::async, [] { return http_request(9191, "GET", "/api/companies"); });
    ASSERT_EQ(page.wait_for(5s), std::future_status::ready);
    EXPECT_EQ(page.get().status, 200u);
    PeerSocket tally("127.0.0.1", 9000);
    tally.send("GET / HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n");
    EXPECT_EQ(tally.read_status(5s), 200u);
}

class HostileClientsTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_FALSE(port_answers(9191)) << "port 9191 is taken by another program";
        ASSERT_FALSE(port_answers(9000)) << "port 9000 is taken by another program";
    }
    TempDir tmp;
    ZelvoraCopy zelvora{tmp.path()};
};

// 1 200 unfinished 60 KiB headers on the page port, 100 from one address
// and the rest from ten others: more than the program has descriptors for.
TEST_F(HostileClientsTest, StalledHeadersOnThePagePort) {
    start_with_desktop_descriptors(zelvora);
    const long before = rss_kb(zelvora.pid());
    const std::string header = "GET /api/companies HTTP/1.1\r\nHost: 127.0.0.1\r\nX-Padding: " +
                               std::string(60 * 1024, 'a');
    std::vector<PeerSocket> stalled;
    for (int i = 0; i < 1200; ++i) {
        const int address = i < 100 ? 2 : 3 + i % 10;
        stalled.emplace_back("127.0.0." + std::to_string(address), 9191);
        stalled.back().send(header);
    }
    expect_own_requests_answered();
    const long held = rss_kb(zelvora.pid()) - before;
    // The headers held fit in the memory cap (256 MiB); they could not all
    // have been held (1 200 x 60 KiB is 70 MiB), nor kept in a descriptor each.
    EXPECT_LT(held, 64 * kMiB) << held << " KiB";
    expect_own_requests_answered();
    EXPECT_TRUE(zelvora.running());
}

// Eight pushes to the Tally port, each declaring the largest body and
// sending all of it but one byte, beside 40 stalled headers: only what fits
// in the port's memory cap (128 MiB) is taken on.
TEST_F(HostileClientsTest, StalledPushesOnTheTallyPort) {
    start_with_desktop_descriptors(zelvora);
    const long before = rss_kb(zelvora.pid());
    std::vector<PeerSocket> stalled;
    for (int i = 0; i < 40; ++i) {
        stalled.emplace_back("127.0.0." + std::to_string(2 + i % 2), 9000);
        stalled.back().send("POST / HTTP/1.1\r\nHost: 127.0.0.1\r\nX-Padding: aaaa");
    }
    constexpr std::size_t kLength = 64u << 20;
    const std::string chunk(1 << 20, ' ');
    std::vector<std::thread> pushes;
    std::vector<PeerSocket> pushing;
    for (int i = 0; i < 8; ++i) pushing.emplace_back("127.0.0." + std::to_string(20 + i), 9000);
    for (auto& socket : pushing)
        pushes.emplace_back([&socket, &chunk] {
            if (!socket.send("POST / HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Length: " + std::to_string(kLength) +
                             "\r\n\r\n<ENVELOPE>"))
                return;
            std::size_t sent = 10;
            while (sent + chunk.size() < kLength && socket.send(chunk)) sent += chunk.size();
        });
    for (auto& t : pushes) t.join();
    expect_own_requests_answered();
    const long held = rss_kb(zelvora.pid()) - before;
    EXPECT_LT(held, 160 * kMiB) << held << " KiB";
    expect_own_requests_answered();
    EXPECT_TRUE(zelvora.running());
}

}  // namespace
}  // namespace zelvora::testing
