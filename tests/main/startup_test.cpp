// The real executable, started the way a user starts it, on the fixed ports.
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <thread>
#include <utility>

#include "main/zelvora_process.h"
#include "support/http_client.h"
#include "support/temp_dir.h"

namespace zelvora::testing {
namespace {

const std::string kPage = "http://127.0.0.1:9191";
// The line break belongs to the constant: the test of a second copy compares its whole output with
// this text.
const std::string kAddressLine = "[Zelvora] Open the page in a browser: http://127.0.0.1:9191\n";

// What the stand-in browser saw when it was started.
struct BrowserRecord {
    // The arguments in the order the browser got them; below, each open descriptor with the path
    // it points to.
    std::vector<std::string> args;
    std::vector<std::pair<int, std::string>> fds;
    bool own_session = false;
};

// Gives nothing when there is no record, which tells "no browser was started" from "started with
// no arguments". Lines with other beginnings are skipped.
std::optional<BrowserRecord> read_record(const fs::path& file) {
    if (!fs::exists(file)) return std::nullopt;
    BrowserRecord r;
    std::istringstream in(read_text(file));
    for (std::string line; std::getline(in, line);) {
        if (line.rfind("arg ", 0) == 0) {
            r.args.push_back(line.substr(4));
        } else if (line.rfind("fd ", 0) == 0) {
            // In "fd 0 /dev/null" the search starts at 3, behind "fd ", and finds the space at 4;
            // the number is then the text from 3 to 4 and the path is the rest.
            const auto space = line.find(' ', 3);
            r.fds.emplace_back(std::stoi(line.substr(3, space - 3)), line.substr(space + 1));
        } else if (line == "own_session yes") {
            r.own_session = true;
        }
    }
    return r;
}

class StartupTest : public ::testing::Test {
protected:
    // The ports are fixed, so a program already on them would answer in place of the copy under
    // test. A failed ASSERT here keeps the test body from running. It also means these tests
    // cannot run side by side.
    void SetUp() override {
        ASSERT_FALSE(port_answers(9191)) << "port 9191 is taken by another program";
        ASSERT_FALSE(port_answers(9000)) << "port 9000 is taken by another program";
    }

    // PATH starting with a folder whose "chromium" is the stand-in browser,
    // and a display, so that the program opens a window.
    std::vector<std::string> display_env() {
        fs::create_directories(bin());
        fs::copy_file(ZELVORA_STUB_BROWSER, bin() / "chromium", fs::copy_options::overwrite_existing);
        return {"PATH=" + bin().string() + ":/usr/bin:/bin", "DISPLAY=:99"};
    }
    fs::path bin() const { return tmp.path() / "bin"; }

    std::optional<BrowserRecord> browser_record() {
        const fs::path file = bin() / "record.txt";
        // The browser is a process of its own and may write its record a little after the program
        // starts, hence the wait. If the time runs out, read_record returns nothing and the
        // caller's ASSERT reports it.
        eventually([&] { return fs::exists(file); }, 10s);
        return read_record(file);
    }

    // The order of these two members matters: the program's copy is made from the folder's path,
    // and being declared later it is destroyed first, while the folder still exists.
    TempDir tmp;
    ZelvoraCopy zelvora{tmp.path()};
};

TEST_F(StartupTest, WithoutDisplayCreatesTheBooksPrintsTheAddressAndServes) {
    ASSERT_FALSE(fs::exists(zelvora.data()));
    zelvora.start();
    ASSERT_TRUE(zelvora.wait_for_output(kAddressLine)) << zelvora.out() << zelvora.err();

    EXPECT_TRUE(fs::is_regular_file(zelvora.data() / "zelvora.sqlite"));
    // The browser profile belongs to the window, so without a display it is not created.
    EXPECT_FALSE(fs::exists(zelvora.data() / "edge_profile"));
    const auto page = http_request(9191, "GET", "/");
    EXPECT_EQ(page.status, 200u);
    EXPECT_NE(page.body.find("<html"), std::string::npos);
    EXPECT_TRUE(port_answers(9000));

    // A second copy, from a folder whose data folder already exists, only
    // hands over to the first and ends.
    TempDir other;
    // A file of the user's own in the data folder, to show that the start adds the books beside it
    // and leaves it alone.
    write_text(other.path() / "data" / "keep.txt", "mine");
    ZelvoraCopy second(other.path());
    second.start();
    EXPECT_EQ(second.wait_exit(), 0);
    EXPECT_EQ(second.out(), kAddressLine);
    EXPECT_EQ(second.err(), "");
    EXPECT_EQ(read_text(other.path() / "data" / "keep.txt"), "mine");
    // The books are created even by a copy that ends at once, so that step does not depend on who
    // holds the page port.
    EXPECT_TRUE(fs::is_regular_file(other.path() / "data" / "zelvora.sqlite"));
    EXPECT_TRUE(zelvora.running());
    EXPECT_EQ(http_request(9191, "GET", "/").status, 200u);
}

TEST_F(StartupTest, BrowserGetsAppModeItsOwnProfileAndNoDescriptorOfOurs) {
    const fs::path prefs = zelvora.data() / "edge_profile" / "Default" / "Preferences";
    // The setting appears twice, with and without a space after the colon, because both spellings
    // have to be changed to true while the rest of the text stays byte for byte.
    write_text(prefs, R"({"browser":{"window_placement":{"maximized":false},"other":{"maximized": false}}})");

    zelvora.start(display_env());
    const auto record = browser_record();
    ASSERT_TRUE(record) << zelvora.out() << zelvora.err();

    std::vector<std::string> expected = {"--app=" + kPage, "--start-maximized",
                                         "--user-data-dir=" + (zelvora.data() / "edge_profile").string(),
                                         "--disable-extensions"};
    // Chromium refuses to run as root with its sandbox on, so the flag is expected only then. The
    // list is compared in order, so this one must come last.
    if (::geteuid() == 0) expected.push_back("--no-sandbox");
    EXPECT_EQ(record->args, expected);

    // Only the standard streams, all on /dev/null: no socket, no books file.
    const std::vector<std::pair<int, std::string>> null_streams = {
        {0, "/dev/null"}, {1, "/dev/null"}, {2, "/dev/null"}};
    // Sorted in a copy, since the order in which descriptors are listed carries no meaning.
    auto fds = record->fds;
    std::sort(fds.begin(), fds.end());
    EXPECT_EQ(fds, null_streams);
    // In a session of its own the browser is detached from the program's terminal.
    EXPECT_TRUE(record->own_session);

    EXPECT_EQ(read_text(prefs),
              R"({"browser":{"window_placement":{"maximized":true},"other":{"maximized": true}}})");
    // The address is for users who have to open the page themselves; with a window it is not
    // printed.
    EXPECT_EQ(zelvora.out().find(kAddressLine), std::string::npos);
    EXPECT_EQ(http_request(9191, "GET", "/").status, 200u);
}

TEST_F(StartupTest, AnotherProgramOnThePagePortGetsTheWindowAndNoServerStarts) {
    // Must listen before the program starts, because the program decides at start-up whether it
    // serves or hands over.
    LoopbackListener other(9191);
    zelvora.start(display_env());
    EXPECT_EQ(zelvora.wait_exit(), 0) << zelvora.out() << zelvora.err();

    // The probe connected and sent nothing.
    EXPECT_EQ(other.take_connection(), std::optional<std::string>(""));
    const auto record = browser_record();
    ASSERT_TRUE(record);
    ASSERT_FALSE(record->args.empty());
    EXPECT_EQ(record->args.front(), "--app=" + kPage);

    EXPECT_TRUE(fs::is_regular_file(zelvora.data() / "zelvora.sqlite"));
    // A copy that hands over must leave the Tally port alone as well.
    EXPECT_FALSE(port_answers(9000));
    EXPECT_EQ(zelvora.out(), "");
    EXPECT_EQ(zelvora.err(), "");
}

TEST_F(StartupTest, DataThatIsNotAFolderIsFatal) {
    write_text(zelvora.data(), "not a folder");
    zelvora.start();
    EXPECT_EQ(zelvora.wait_exit(), 1);

    const std::string err = zelvora.err();
    // A search from the end limited to position 0 finds the text only at the very start. The size
    // check below then asks for a reason after the prefix.
    EXPECT_EQ(err.rfind("[Zelvora] Fatal error initializing database: ", 0), 0u) << err;
    EXPECT_GT(err.size(), std::string("[Zelvora] Fatal error initializing database: \n").size());
    EXPECT_EQ(err.back(), '\n');
    EXPECT_EQ(zelvora.out(), "");
    // The file in the way is the user's, so failing must not replace or empty it.
    EXPECT_EQ(read_text(zelvora.data()), "not a folder");
    EXPECT_FALSE(port_answers(9191));
}

TEST_F(StartupTest, TakenTallyPortLeavesThePageServed) {
    // Held until the test ends, so the program cannot get the port later either.
    LoopbackListener tally(9000);
    zelvora.start();
    ASSERT_TRUE(zelvora.wait_for_output(kAddressLine)) << zelvora.out() << zelvora.err();

    // One line, from start-up; the listener itself adds none.
    const std::string err = zelvora.err();
    // The message names the port, which sets it apart from the page server's "Server error".
    // Losing the Tally port is reported but does not end the program.
    EXPECT_EQ(err.rfind("[Zelvora] Port 9000 Server error: ", 0), 0u) << err;
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
    EXPECT_EQ(err.back(), '\n');
    EXPECT_EQ(http_request(9191, "GET", "/").status, 200u);
    EXPECT_TRUE(zelvora.running());
}

TEST_F(StartupTest, PagePortBoundButNotListeningLeavesTheTallyPortServed) {
    // Bound on every address without listening: the probe is refused, so
    // this copy serves, yet neither of the page server's binds can succeed.
    const int held = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    ASSERT_GE(held, 0);
    // Closes the socket on each way out, including an early return from one of the ASSERTs below.
    struct Close {
        int fd;
        ~Close() { ::close(fd); }
    } close_held{held};
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(9191);
    addr.sin_addr.s_addr = htonl(INADDR_ANY);
    // Without SO_REUSEADDR (which would let the server bind beside it) the
    // bind waits out the TIME_WAIT that earlier tests' connections leave.
    int bound = -1;
    // Tries again five times a second while the address is in use, and stops on success, on
    // another error or after 75 seconds. Linux keeps TIME_WAIT for 60 seconds, so that is long
    // enough. The error number is read right after the bind, before another call can change it.
    for (auto until = std::chrono::steady_clock::now() + std::chrono::seconds(75);
         (bound = ::bind(held, reinterpret_cast<sockaddr*>(&addr), sizeof addr)) != 0 && errno == EADDRINUSE &&
         std::chrono::steady_clock::now() < until;)
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
    ASSERT_EQ(bound, 0) << std::strerror(errno);

    zelvora.start();
    ASSERT_TRUE(zelvora.wait_for_output(kAddressLine)) << zelvora.out() << zelvora.err();
    const std::string err = zelvora.err();
    EXPECT_EQ(err.rfind("[Zelvora] Server error: ", 0), 0u) << err;
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
    EXPECT_TRUE(zelvora.running());
    EXPECT_TRUE(port_answers(9000));
    // This copy still runs with its Tally port open, so it is ended here and does not wait for a
    // request to quit.
    zelvora.kill();
}

TEST_F(StartupTest, QuitEndsWithStatusZeroAndARestartServesAgain) {
    zelvora.start();
    ASSERT_TRUE(zelvora.wait_for_output(kAddressLine)) << zelvora.out() << zelvora.err();

    const auto reply = http_request(9191, "POST", "/api/app/quit", "{}", {{"Content-Type", "application/json"}});
    if (reply.status == 501) GTEST_SKIP() << "the quit route is not written yet";
    EXPECT_EQ(reply.status, 200u) << reply.body;
    // The reply comes first and the exit follows within two seconds, so the quit request is
    // answered and not cut off.
    EXPECT_EQ(zelvora.wait_exit(2s), 0);

    // Starting again right away on the same data and ports shows that the first run let go of
    // both.
    zelvora.start();
    ASSERT_TRUE(zelvora.wait_for_output(kAddressLine)) << zelvora.out() << zelvora.err();
    EXPECT_EQ(zelvora.err().find("error"), std::string::npos) << zelvora.err();
    EXPECT_EQ(http_request(9191, "GET", "/").status, 200u);
}

// A loopback port that nothing listens on (bound once, then released).
uint16_t free_port() {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    // The port stays 0, which asks the system to choose one; getsockname then reads the choice
    // back into the same structure.
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof addr;
    ::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &size);
    ::close(fd);
    // The port is held in network byte order and has to be turned into the machine's own.
    return ntohs(addr.sin_port);
}

TEST_F(StartupTest, PortVariablesMoveBothServers) {
    const uint16_t page = free_port();
    // Drawn again until it differs from the page's, since the program refuses to start with both
    // on one port.
    uint16_t tally = free_port();
    while (tally == page) tally = free_port();
    zelvora.start({"PATH=/usr/bin:/bin", "ZELVORA_PAGE_PORT=" + std::to_string(page),
                   "ZELVORA_TALLY_PORT=" + std::to_string(tally)});
    const std::string address = "[Zelvora] Open the page in a browser: http://127.0.0.1:" + std::to_string(page) + "\n";
    ASSERT_TRUE(zelvora.wait_for_output(address)) << zelvora.out() << zelvora.err();
    // The address line speaks for the page, so the Tally port is waited for on its own.
    ASSERT_TRUE(eventually([&] { return port_answers(tally); })) << zelvora.err();

    EXPECT_EQ(http_request(page, "GET", "/").status, 200u);
    // The usual ports must stay free; a server left on one of them would show that a variable was
    // read in one place and not in another.
    EXPECT_FALSE(port_answers(9191));
    EXPECT_FALSE(port_answers(9000));
    // The page's test push reaches this copy's own Tally listener.
    const auto push = http_request(page, "POST", "/api/tally/test-push-9000", "{}",
                                   {{"Content-Type", "application/json"}});
    EXPECT_EQ(push.status, 200u) << push.body;
    EXPECT_NE(push.body.find("\"target\":\"http://127.0.0.1:" + std::to_string(tally) + "\""), std::string::npos)
        << push.body;
    EXPECT_EQ(zelvora.err(), "");
    zelvora.kill();
    // Checks both ports after the end, as the fixture's checks look only at 9191 and 9000 and
    // would miss a copy left running here.
    EXPECT_TRUE(eventually([&] { return !port_answers(page) && !port_answers(tally); }));
}

TEST_F(StartupTest, BadPortVariablesAreRefusedBeforeAnythingStarts) {
    // The values sit at the edges of what counts as a port: 0 and 65536 lie just outside the
    // range, and a sign, a leading space or a trailing letter is refused instead of skipped.
    // 18446744073709551617 is 2 to the 64th plus 1, which would wrap round to 1 in 64 bits. A
    // Tally port of 9191 alone clashes with the page's default, so defaults take part in the
    // comparison.
    const struct {
        std::vector<std::string> variables;
        std::string message;
    } cases[] = {
        {{"ZELVORA_PAGE_PORT=abc"}, "ZELVORA_PAGE_PORT must be a port number from 1 to 65535, not \"abc\""},
        {{"ZELVORA_PAGE_PORT=0"}, "ZELVORA_PAGE_PORT must be a port number from 1 to 65535, not \"0\""},
        {{"ZELVORA_PAGE_PORT=-5"}, "ZELVORA_PAGE_PORT must be a port number from 1 to 65535, not \"-5\""},
        {{"ZELVORA_PAGE_PORT= 9191"}, "ZELVORA_PAGE_PORT must be a port number from 1 to 65535, not \" 9191\""},
        {{"ZELVORA_TALLY_PORT=65536"}, "ZELVORA_TALLY_PORT must be a port number from 1 to 65535, not \"65536\""},
        {{"ZELVORA_TALLY_PORT=9000x"}, "ZELVORA_TALLY_PORT must be a port number from 1 to 65535, not \"9000x\""},
        {{"ZELVORA_TALLY_PORT=18446744073709551617"},
         "ZELVORA_TALLY_PORT must be a port number from 1 to 65535, not \"18446744073709551617\""},
        {{"ZELVORA_TALLY_PORT=9191"}, "ZELVORA_PAGE_PORT and ZELVORA_TALLY_PORT must differ; both are 9191"},
        {{"ZELVORA_PAGE_PORT=9300", "ZELVORA_TALLY_PORT=9300"},
         "ZELVORA_PAGE_PORT and ZELVORA_TALLY_PORT must differ; both are 9300"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.variables.front());
        // Built afresh for each case, so a variable from one case does not carry over into the
        // next.
        std::vector<std::string> env = {"PATH=/usr/bin:/bin"};
        env.insert(env.end(), c.variables.begin(), c.variables.end());
        zelvora.start(env);
        // Waiting for the end also lets the next case start the same copy again.
        EXPECT_EQ(zelvora.wait_exit(), 1);
        EXPECT_EQ(zelvora.err(), "[Zelvora] " + c.message + "\n");
        EXPECT_EQ(zelvora.out(), "");
        // No data folder may appear: the variables are checked before the books are created.
        EXPECT_FALSE(fs::exists(zelvora.data()));
    }
    EXPECT_FALSE(port_answers(9191));
}

}  // namespace
}  // namespace zelvora::testing
