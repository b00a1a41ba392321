// The server over real sockets: replies that every route shares, binding,
// the handler threads, body limits and uploads.
#include <gtest/gtest.h>
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <chrono>
#include <csignal>
#include <future>
#include <thread>

#include "server/http_message.h"
#include "server/routes.h"
#include "server_fixture.h"
#include "web/embedded.h"

namespace zelvora {
namespace {

using namespace std::chrono_literals;
using testing::BooksServerTest;
using testing::HttpConnection;
using testing::RunningServer;

// Each row checks the status together with the headers and body that go with it. Replies from API
// handlers carry JSON and the allow-origin header, while the 404 and 500 replies in this table
// have neither. In the vouchers row with two question marks the route still matches, so the 400
// comes with a JSON body, unlike an unrouted target.
TEST_F(BooksServerTest, SharedRepliesTable) {
    struct Case {
        const char* method;
        const char* target;
        unsigned status;
        const char* content_type;  // nullptr: no Content-Type
        bool allow_origin;
        bool empty_body;
    } cases[] = {
        {"OPTIONS", "/nowhere", 200, nullptr, true, true},
        {"POST", "/", 200, "text/html; charset=utf-8", false, false},
        {"DELETE", "/index.html", 200, "text/html; charset=utf-8", false, false},
        {"GET", "/?x=1", 404, nullptr, false, true},
        {"GET", "/favicon.ico", 200, "image/png", false, false},
        {"GET", "/assets/icon.png?v=2", 404, nullptr, false, true},
        {"PUT", "/api/ledgers", 500, nullptr, false, true},
        {"BREW", "/api/vouchers", 500, nullptr, false, true},
        {"TRACE", "/api/groups", 404, nullptr, false, true},
        {"PUT", "/api/groups", 404, nullptr, false, true},
        {"GET", "/api/vouchers/abc", 404, nullptr, false, true},
        {"GET", "/api/ledgers", 200, "application/json", true, false},
        {"GET", "/api/vouchers?company_id=1&x=1", 200, "application/json", true, false},
        {"GET", "/api/vouchers?company_id=1?x=1", 400, "application/json", true, false},  // no id
        {"GET", "/api/l%65dgers", 404, nullptr, false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.method) + " " + c.target);
        auto reply = server().send(c.method, c.target);
        EXPECT_EQ(reply.status, c.status);
        // A null content_type becomes nullopt, which demands that the header be absent; a header
        // present but empty would not pass.
        EXPECT_EQ(reply.header("Content-Type"), c.content_type ? std::optional<std::string>(c.content_type)
                                                               : std::nullopt);
        // Only the presence of the header is compared here; its value is checked in the preflight
        // test.
        EXPECT_EQ(reply.has_header("Access-Control-Allow-Origin"), c.allow_origin);
        EXPECT_EQ(reply.body.empty(), c.empty_body);
    }
}

// The preflight goes to a target with no route and with a query, since the answer must not depend
// on either. The page and icon bodies are compared in full with the embedded data, so a cut or
// altered reply fails.
TEST_F(BooksServerTest, PreflightPageAndIcon) {
    auto preflight = server().send("OPTIONS", "/api/anything?x");
    EXPECT_EQ(preflight.header("Access-Control-Allow-Origin"), "*");
    EXPECT_EQ(preflight.header("Access-Control-Allow-Methods"), "GET, POST, DELETE, OPTIONS");
    EXPECT_EQ(preflight.header("Access-Control-Allow-Headers"), "Content-Type, Authorization");

    EXPECT_EQ(server().get("/").body, web::index_html());
    auto icon = server().get("/assets/icon.png");
    EXPECT_EQ(icon.body, web::icon_png());
    EXPECT_EQ(icon.header("Cache-Control"), "public, max-age=86400");
    // Both icon paths must give the same bytes, so this compares with the reply already checked
    // above.
    EXPECT_EQ(server().get("/favicon.ico").body, icon.body);
}

// Reads the fixed positions at the start of a PNG: 8 signature bytes, then the IHDR chunk with its
// length at 8, its type at 12, the width at 16 and the height at 20.
TEST(Icon, IsA512SquareRgbaPng) {
    const std::string_view png = web::icon_png();
    // Signature and IHDR chunk take 8 + 4 + 4 + 13 + 4 = 33 bytes. The check is fatal because the
    // reads below index up to byte 25 without a check of their own.
    ASSERT_GT(png.size(), 33u);
    EXPECT_EQ(png.substr(0, 8), std::string_view("\x89PNG\r\n\x1a\n", 8));
    EXPECT_EQ(png.substr(12, 4), "IHDR");
    // PNG stores numbers with the high byte first: 00 00 02 00 gives 2 << 8 = 512. The cast to
    // uint8_t comes first because char may be signed, and a byte of 0x80 or more would then spill
    // ones into the higher bits.
    auto be32 = [&](std::size_t at) {
        return (uint32_t(uint8_t(png[at])) << 24) | (uint32_t(uint8_t(png[at + 1])) << 16) |
               (uint32_t(uint8_t(png[at + 2])) << 8) | uint32_t(uint8_t(png[at + 3]));
    };
    EXPECT_EQ(be32(16), 512u);
    EXPECT_EQ(be32(20), 512u);
    EXPECT_EQ(uint8_t(png[24]), 8);  // bit depth
    EXPECT_EQ(uint8_t(png[25]), 6);  // RGBA
}

// All requests share one connection on purpose. If the server sent a body after a HEAD, those
// bytes would be read as the start of the next reply and the later checks would fail.
TEST_F(BooksServerTest, HeadGetsHeadersWithoutBody) {
    HttpConnection connection(server().port());
    auto page = connection.request("HEAD", "/");
    EXPECT_EQ(page.status, 200u);
    EXPECT_TRUE(page.body.empty());
    // The length announced is that of the body a GET would receive, although none follows.
    EXPECT_EQ(page.header("Content-Length"), std::to_string(web::index_html().size()));
    // The connection stays in step for the next request.
    EXPECT_EQ(connection.request("HEAD", "/api/reports/dashboard").status, 404u);
    EXPECT_EQ(connection.request("GET", "/api/units").status, 200u);

    // A malformed request after a HEAD still gets its error body.
    EXPECT_EQ(connection.request("HEAD", "/").status, 200u);
    // Bytes that form no request line have no method, so the HEAD before them must not suppress
    // the body of this reply.
    connection.send_raw("\x01\x02 nonsense\r\n\r\n");
    auto bad = connection.read_reply();
    EXPECT_EQ(bad.status, 400u);
    EXPECT_NE(bad.body.find("\"error\""), std::string::npos) << bad.body;
}

TEST_F(BooksServerTest, RawRequestLines) {
    // Methods and targets that many servers refuse reach our routing as sent.
    struct Case {
        // Only the request line, without its line end. The loop adds that, a Host header and
        // Connection: close, so the server ends the connection after the reply.
        const char* request_line;
        unsigned status;
    } cases[] = {
        {"CONNECT /api/ledgers HTTP/1.1", 500},
        {"CONNECT /api/units HTTP/1.1", 404},
        {"TRACE / HTTP/1.1", 200},
        {"X-CUSTOM /api/vouchers?company_id=1 HTTP/1.1", 500},
        {"GET /api/vouchers/12?a=1?b=2#frag HTTP/1.1", 400},  // routed; no such voucher
        {"GET /api/ledgers#x HTTP/1.1", 200},
    };
    // The first two rows show that an unserved method is judged per path: CONNECT gets 500 on
    // /api/ledgers but 404 on /api/units.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.request_line);
        auto reply = testing::http_raw(server().port(),
                                       std::string(c.request_line) + "\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n");
        EXPECT_EQ(reply.status, c.status);
    }
    // Garbage is answered, and the server goes on.
    auto bad = testing::http_raw(server().port(), "\x01\x02 nonsense\r\n\r\n");
    EXPECT_EQ(bad.status, 400u);
    EXPECT_EQ(server().get("/api/units").status, 200u);
}

// With no database in the context, a books handler throws inside the server. The exception must
// become a JSON 500, which its body and content type tell apart from the empty 500 for a method
// that is not served.
TEST(Server, HandlerFailureIsAnsweredAndServingGoesOn) {
    ServerContext no_books;  // every books handler throws for want of a database
    RunningServer server(no_books);
    ASSERT_TRUE(server.bound());
    auto failed = server.get("/api/ledgers");
    EXPECT_EQ(failed.status, 500u);
    EXPECT_EQ(failed.header("Content-Type"), "application/json");
    EXPECT_EQ(failed.body, R"({"error":"Internal server error: the books database is not open"})");
    // The icon needs no books, so it still works. The two requests after it fail again, which
    // shows that the server survives more than one exception.
    EXPECT_EQ(server.get("/favicon.ico").status, 200u);
    EXPECT_EQ(server.post("/api/vouchers", "{}").status, 500u);
    EXPECT_EQ(server.get("/api/units").status, 500u);
}

TEST(Server, FallsBackToLoopbackWhenTheFirstAddressCannotBeBound) {
    ServerContext ctx;
    BindPlan plan;
    plan.primary = "192.0.2.1";  // documentation address, never on this machine
    plan.fallback = "127.0.0.1";
    plan.port = 0;
    ::testing::internal::CaptureStdout();
    // The constructor returns only after wait_until_bound, so the fallback message is printed
    // while stdout is still captured. The pointer lets the server be built inside the capture and
    // used after it.
    auto server = std::make_unique<RunningServer>(ctx, plan);
    const std::string out = ::testing::internal::GetCapturedStdout();
    ASSERT_TRUE(server->bound());
    // The message shows the port asked for, here 0, and not the free port the system picked; that
    // one comes from the server's port().
    EXPECT_NE(out.find("[Zelvora] Falling back to localhost http://127.0.0.1:0\n"), std::string::npos) << out;
    EXPECT_EQ(server->get("/favicon.ico").status, 200u);
}

// Takes a free port with a first server, then asks a second one for exactly that port.
TEST(Server, BusyPortFailsBothBinds) {
    ServerContext ctx;
    RunningServer first(ctx);
    ASSERT_TRUE(first.bound());
    const uint16_t port = first.port();

    // The all-interfaces address and the loopback fallback are both taken
    // by the first server: the second returns the error and serves nothing.
    ::testing::internal::CaptureStdout();
    auto control = std::make_shared<HttpServerControl>();
    // Runs on the test's own thread, unlike the servers in RunningServer. The test relies on the
    // call returning once both binds have failed.
    Status second = start_http_server(ctx, port, control);
    const std::string out = ::testing::internal::GetCapturedStdout();
    ASSERT_FALSE(second.ok());
    EXPECT_NE(second.error().find("in use"), std::string::npos) << second.error();
    EXPECT_NE(out.find("[Zelvora] Falling back to localhost http://127.0.0.1:" + std::to_string(port)),
              std::string::npos);
    // A failed start must also release whoever waits for the bind, with no port to report.
    // RunningServer depends on this: it turns the empty result into port 0, and bound() is then
    // false.
    EXPECT_EQ(control->wait_until_bound(), std::nullopt);
    EXPECT_EQ(first.get("/favicon.ico").status, 200u);
}

// A writer holding the books lock (a long import, say) holds up only the
// writes behind it: reads and requests that need no books are answered.
TEST_F(BooksServerTest, AHeldWriteLockStallsOnlyWrites) {
    // The two promises fix the order: locked tells the test that the holder is inside the
    // callback, and release keeps it there until the other replies have been checked.
    std::promise<void> locked, release;
    std::thread holder([&] {
        db_->with_connection([&](sqlite3*) {
            locked.set_value();
            release.get_future().wait();
            return 0;
        });
    });
    // Without this wait the write below could reach the books before the holder and finish at
    // once.
    locked.get_future().wait();
    // The async policy gives each request a thread of its own. A deferred one would not start
    // until get(), and wait_for would never report it ready.
    auto write = std::async(std::launch::async, [&] {
        return server().post("/api/ledgers", R"({"company_id":1,"name":"Behind The Lock","group_id":1})");
    });
    auto read = std::async(std::launch::async, [&] { return server().get("/api/ledgers"); });
    auto report = std::async(std::launch::async, [&] { return server().get("/api/reports/trial-balance"); });
    auto none = std::async(std::launch::async, [&] { return server().get("/nowhere"); });
    // A generous bound that reports a stalled read as a failure. These checks come before the
    // release, so a pass means the request was answered with the lock still held.
    ASSERT_EQ(read.wait_for(10s), std::future_status::ready);
    ASSERT_EQ(report.wait_for(10s), std::future_status::ready);
    ASSERT_EQ(none.wait_for(10s), std::future_status::ready);
    EXPECT_EQ(read.get().status, 200u);
    EXPECT_EQ(report.get().status, 200u);
    EXPECT_EQ(none.get().status, 404u);
    // A zero wait only polls: after three other requests have been answered, the write must still
    // be pending.
    EXPECT_EQ(write.wait_for(0s), std::future_status::timeout);
    // Must come before write.get(), which would otherwise wait for a lock that is never let go.
    release.set_value();
    holder.join();
    EXPECT_EQ(write.get().status, 200u);
    // A 200 alone does not show that the delayed write took effect, so the ledger is looked up by
    // name.
    auto ledgers = server().get("/api/ledgers");
    EXPECT_NE(ledgers.body.find("Behind The Lock"), std::string::npos);
}

// Holds two connections open at once, one idle after a complete request and one stuck in the
// middle of a body, while a third client asks for groups.
TEST_F(BooksServerTest, SlowAndIdleClientsDoNotBlockOthers) {
    HttpConnection idle(server().port());
    EXPECT_EQ(idle.request("GET", "/api/units").status, 200u);  // then stays open, idle
    HttpConnection slow(server().port());
    // Announces 100 bytes but sends only 4 of the body, which leaves the server waiting for the
    // rest.
    slow.send_raw("POST /api/ledgers HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Length: 100\r\n\r\n{\"na");
    EXPECT_EQ(server().get("/api/groups").status, 200u);
    // Both connections still work.
    EXPECT_EQ(idle.request("GET", "/api/units").status, 200u);
    // 4 + 96 = 100 completes the announced length exactly. The body is then an unclosed JSON
    // object padded with spaces, hence the 400.
    slow.send_raw(std::string(96, ' '));
    EXPECT_EQ(slow.read_reply().status, 400u);  // the body is not a ledger
}

// Each length is one byte past its limit. The /nowhere row gets 413 and not 404, so the size is
// judged even where no route matches; the restore route has a limit of its own.
TEST_F(BooksServerTest, OversizedBodiesAreRefused) {
    struct Case {
        const char* target;
        unsigned long long length;
        unsigned status;
    } cases[] = {
        {"/api/ledgers", kBodyLimit + 1, 413},
        {"/nowhere", kBodyLimit + 1, 413},
        {"/api/backup/restore", kUploadLimit + 1, 413},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.target);
        HttpConnection connection(server().port());
        // Only the headers are sent, never a body, so the reply has to come from the
        // Content-Length alone.
        connection.send_raw(std::string("POST ") + c.target + " HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Length: " +
                            std::to_string(c.length) + "\r\n\r\n");
        auto reply = connection.read_reply();
        EXPECT_EQ(reply.status, c.status);
        EXPECT_NE(reply.body.find("\"error\":\"Request body too large"), std::string::npos) << reply.body;
    }
}

// A chunked body announces no total length, so the server can notice the excess only by counting
// what arrives.
TEST_F(BooksServerTest, ChunkedBodyPastTheLimitIsCutOffAndAnswered) {
    HttpConnection connection(server().port());
    connection.send_raw("POST /api/ledgers HTTP/1.1\r\nHost: 127.0.0.1\r\nTransfer-Encoding: chunked\r\n\r\n");
    // Keep sending while the reply comes: the server must answer, not reset.
    std::thread sender([&] {
        const std::string chunk(1 << 20, 'x');
        char size_line[32];
        std::snprintf(size_line, sizeof size_line, "%zx\r\n", chunk.size());
        try {
            // Up to 80 MiB, which must stay above kBodyLimit for the test to hold. The closing
            // zero-size chunk is never sent, so the 413 cannot come from a finished body.
            for (int i = 0; i < 80; ++i) connection.send_raw(std::string(size_line) + chunk + "\r\n");
        } catch (const std::exception&) {
        }
    });
    // Read while the sender is still writing, and before the join, so that the answer is taken as
    // soon as it comes.
    auto reply = connection.read_reply();
    sender.join();
    EXPECT_EQ(reply.status, 413u);
    // The rest of the body is still on its way and would be read as a new request, so the
    // connection cannot be reused.
    EXPECT_EQ(reply.header("Connection"), "close");
    EXPECT_EQ(server().get("/api/units").status, 200u);
}

TEST_F(BooksServerTest, UploadThatCannotBeStoredIsAnswered) {
    // A file size limit stands in for a full disk: writing the upload fails
    // with EFBIG part way, and the client gets an answer, not a dropped
    // connection.
    rlimit saved{};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
    // Passing the limit raises SIGXFSZ, which by default ends the process. Ignored, it lets the
    // write fail with an error the server can report.
    auto old_handler = ::signal(SIGXFSZ, SIG_IGN);
    rlimit small = saved;
    // Lowers only the soft limit, to 1 MiB, so it can be raised again later. It applies to the
    // whole process, and so to the server thread as well.
    small.rlim_cur = 1 << 20;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    // Lives outside the block so that the reply can be checked after the connection is closed and
    // the process-wide limit and signal handler are back in place.
    testing::HttpReply reply;
    {
        HttpConnection connection(server().port());
        const std::string body(4 << 20, 'z');
        connection.send_raw("POST /api/backup/restore HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Length: " +
                            std::to_string(body.size()) + "\r\n\r\n");
        try {
            // The 4 MiB body is four times the limit. The server may answer and close before all
            // of it is sent, so a failed send is ignored and the reply decides.
            connection.send_raw(body);
        } catch (const std::exception&) {
        }
        reply = connection.read_reply();
    }
    ::setrlimit(RLIMIT_FSIZE, &saved);
    ::signal(SIGXFSZ, old_handler);
    EXPECT_EQ(reply.status, 500u);
    EXPECT_NE(reply.body.find("\"error\":\"Cannot store the upload"), std::string::npos) << reply.body;
    EXPECT_EQ(server().get("/api/units").status, 200u);
}

// Client and server share this process, so the server's sockets appear among its own descriptors.
// The connection is kept open so that an accepted socket exists during the scan.
TEST_F(BooksServerTest, SocketsAreNotInherited) {
    HttpConnection connection(server().port());
    ASSERT_EQ(connection.request("GET", "/api/units").status, 200u);
    // The listening socket and the accepted one: every socket whose own
    // port is the server's.
    int checked = 0;
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
        const int fd = std::stoi(entry.path().filename().string());
        sockaddr_storage addr{};
        socklen_t len = sizeof addr;
        // getsockname fails for files, pipes and the descriptor of the directory scan itself,
        // which skips them.
        if (::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len) != 0 || addr.ss_family != AF_INET) continue;
        // An accepted socket has the listener's port as its own. The client's end has it only as
        // its peer port and is passed over. The port is stored in network byte order, hence ntohs.
        if (ntohs(reinterpret_cast<sockaddr_in*>(&addr)->sin_port) != server().port()) continue;
        // Without this flag, a program started by exec would keep the socket open and could hold
        // the port after the server has stopped.
        EXPECT_TRUE(::fcntl(fd, F_GETFD) & FD_CLOEXEC) << "fd " << fd;
        ++checked;
    }
    // Keeps the test from passing when the loop matched nothing. More than two are allowed, as
    // other accepted sockets may still be open.
    EXPECT_GE(checked, 2);
}

TEST(UploadFile, PrivateAndRemovedWithItsHolder) {
    // Declared outside the block because the paths are needed after the upload object is gone.
    std::filesystem::path dir, file;
    {
        auto upload = UploadFile::create();
        ASSERT_NE(upload, nullptr);
        file = upload->path();
        dir = file.parent_path();
        struct stat st {};
        ASSERT_EQ(::stat(dir.c_str(), &st), 0);
        // The mask drops the file type bits and leaves the permissions: only the owner may enter
        // the directory, and only the owner may read or write the file.
        EXPECT_EQ(st.st_mode & 0777, 0700u);
        ASSERT_EQ(::stat(file.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, 0600u);
    }
    // The block's end released the holder. Both must be gone, as a directory left behind for each
    // upload would pile up.
    EXPECT_FALSE(std::filesystem::exists(file));
    EXPECT_FALSE(std::filesystem::exists(dir));
}

}  // namespace
}  // namespace zelvora
