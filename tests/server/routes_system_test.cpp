// System and device routes: LAN addresses, quit, integrity check,
// diagnostics and the demo receipt; and the loopback-only rule.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "db/sqlite.h"
#include "models/json.h"
#include "server/escpos_receipt.h"
#include "server/fallback_company.h"
#include "server/lan_addresses.h"
#include "server/loopback.h"
#include "server_fixture.h"

namespace zelvora {
namespace {

using namespace std::chrono_literals;
using testing::BooksServerTest;

TEST(Loopback, AddressTable) {
    struct Case {
        const char* address;
        bool loopback;
    } cases[] = {
        {"127.0.0.1", true},
        {"127.8.9.10", true},
        {"::1", true},
        {"::ffff:127.0.0.1", true},
        {"::ffff:127.3.2.1", true},
        {"192.168.1.20", false},
        {"::ffff:192.168.1.20", false},
        {"10.0.0.1", false},
        {"0.0.0.0", false},
        {"::", false},
        {"fe80::1", false},
        {"", false},
        {"localhost", false},
        {"127.0.0.1.evil", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.address);
        EXPECT_EQ(is_loopback_address(c.address), c.loopback);
    }
}

// The port is what follows the last colon, since an IPv6 address has colons of its own: ::1:5432
// gives ::1. Brackets are taken off too, so the result has the plain form that is_loopback_address
// expects. An empty client stays empty.
TEST(Loopback, PeerAddressDropsThePort) {
    struct Case {
        const char* client;
        const char* address;
    } cases[] = {
        {"127.0.0.1:54321", "127.0.0.1"},
        {"192.168.1.5:80", "192.168.1.5"},
        {"::1:5432", "::1"},
        {"::ffff:127.0.0.1:9", "::ffff:127.0.0.1"},
        {"[::1]:443", "::1"},
        {"", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.client);
        EXPECT_EQ(peer_address(c.client), c.address);
    }
}

TEST(LanAddresses, SelectionTable) {
    using List = std::vector<std::string>;
    struct Case {
        const char* name;
        std::optional<std::string> outward;
        List interfaces;
        List all;
        std::string local;
        bool connected;
    } cases[] = {
        {"only loopback and link-local", "127.0.0.1", {"127.0.0.1", "169.254.3.4"}, {}, "127.0.0.1", false},
        {"nothing at all", std::nullopt, {}, {}, "127.0.0.1", false},
        {"first private prefix wins", std::nullopt, {"10.0.0.5", "192.168.1.7"}, {"10.0.0.5", "192.168.1.7"},
         "10.0.0.5", true},
        {"outward address first, once", "192.168.1.7", {"100.64.0.1", "192.168.1.7"}, {"192.168.1.7", "100.64.0.1"},
         "192.168.1.7", true},
        {"no private address", std::nullopt, {"100.64.0.1"}, {"100.64.0.1"}, "100.64.0.1", true},
        {"private after a public one", "203.0.113.9", {"172.16.0.2"}, {"203.0.113.9", "172.16.0.2"}, "172.16.0.2",
         true},
        {"empty texts dropped", "", {"", "10.1.1.1", "10.1.1.1"}, {"10.1.1.1"}, "10.1.1.1", true},
        {"other loopback addresses are kept", std::nullopt, {"127.0.1.1"}, {"127.0.1.1"}, "127.0.1.1", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const List all = merge_lan_ips(c.outward, c.interfaces);
        EXPECT_EQ(all, c.all);
        EXPECT_EQ(choose_local_ip(all), c.local);
        EXPECT_EQ(is_connected_ip(choose_local_ip(all)), c.connected);
    }
}

// The name, GSTIN, state and state code all appear in the expected receipt text, so a change here
// must be made in NarrowReceiptBytes too.
Company receipt_company() {
    Company c;
    c.name = "Kovalam Spices";
    c.gstin = "32AAACK1234L1Z2";
    c.state = "Kerala";
    c.state_code = "32";
    return c;
}

// Pins the whole narrow receipt, byte for byte. The amounts agree with each other: 3600 and 850
// make 4450.00, 9 percent of that is 400.50, and adding it twice gives 5251.00, the same figure as
// in the payment link.
TEST(EscPos, NarrowReceiptBytes) {
    const std::string rule(32, '-');
    // Pieces that contain a zero byte are built with an explicit length, since a plain C string
    // would end there; the length must be changed along with the bytes. The literals are split
    // before the letter a because it is a hex digit and would otherwise be read as part of the
    // escape.
    const std::string want = std::string("\x1b@\x1b" "a\x01\x1d!\x11", 8) + "Kovalam Spices\n" +
                             std::string("\x1d!\x00", 3) + "GSTIN: 32AAACK1234L1Z2\nState: Kerala (32)\n" + rule +
                             "\nTAX INVOICE / POS RECEIPT\n" + rule + "\n" + std::string("\x1b" "a\x00", 3) +
                             "Date: 2026-10-14  VCH: POS-001\nCustomer: Dhanvek Stores Delhi\n" + rule +
                             "\nITEM             QTY  RATE   AMT\nBasmati Rice 10k   2  1800  3600\n"
                             "Ornvale Oil 5L     1   850   850\n" +
                             rule + "\n\x1b" "a\x02" "Subtotal: INR 4450.00\nCGST (9%): INR 400.50\n"
                                    "SGST (9%): INR 400.50\n\x1d!\x01GRAND TOTAL: INR 5251.00\n" +
                             std::string("\x1d!\x00\x1b" "a\x01", 6) +
                             "\nScan to Pay with UPI / GPay / PhonePe\n"
                             "upi://pay?pa=zelvorapay@okhdfc&am=5251.00&cu=INR\n"
                             "\nThank You! Visit Again\nPowered by Zelvora\n\n\n\n" +
                             std::string("\x1dVB\x00\x1bp\x00\x19\xfa", 9);
    EXPECT_EQ(escpos_demo_receipt(receipt_company(), true, *Date::parse_iso("2026-10-14")), want);
}

// Covers the wide layout and a company without a name, with searches for single parts instead of
// the full text.
TEST(EscPos, WideReceiptAndEmptyName) {
    Company empty = receipt_company();
    empty.name.clear();
    const std::string wide = escpos_demo_receipt(empty, false, *Date::parse_iso("2027-01-04"));
    // The size commands still surround the empty first line.
    EXPECT_EQ(wide.substr(0, 13), std::string("\x1b@\x1b" "a\x01\x1d!\x11\n\x1d!\x00", 12) + "G");
    EXPECT_NE(wide.find(std::string(48, '-') + "\n"), std::string::npos);
    // Together with the line above, this fixes the rule at exactly 48 dashes: 48 are found before
    // a newline, and 49 in a row never occur.
    EXPECT_EQ(wide.find(std::string(49, '-')), std::string::npos);
    EXPECT_NE(wide.find("ITEM DESCRIPTION          QTY   RATE      TOTAL\n"
                        "Basmati Rice Premium 10kg   2   1800.00  3600.00\n"
                        "Ornvale Brivane Oil 5L      1    850.00   850.00\n"),
              std::string::npos);
    EXPECT_NE(wide.find("Date: 2027-01-04  VCH: POS-001\n"), std::string::npos);
}

// Only a parameter width with the value 58 selects the narrow receipt, wherever it stands in the
// query. Everything else, 580 and 80 included, gives the wide one.
TEST_F(BooksServerTest, ReceiptRoute) {
    struct Case {
        const char* target;
        bool narrow;
    } cases[] = {
        {"/api/print/escpos", false},
        {"/api/print/escpos?width=58", true},
        {"/api/print/escpos?paper=80&width=58", true},
        {"/api/print/escpos?paper=80&width=580", false},  // the name and value are exact
        {"/api/print/escpos?width=80", false},
    };
    auto company = db_->get_company(1);
    ASSERT_TRUE(company.ok());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.target);
        auto reply = server().get(c.target);
        EXPECT_EQ(reply.status, 200u);
        // The receipt prints a date, so the expected one is built with the fixture's fixed day
        // rather than the clock.
        EXPECT_EQ(reply.body, escpos_demo_receipt(*company, c.narrow, testing::fixture_today()));
        EXPECT_EQ(reply.header("Content-Type"), "application/octet-stream");
        EXPECT_EQ(reply.header("Access-Control-Allow-Origin"), "*");
        EXPECT_EQ(reply.header("Content-Disposition"), "attachment; filename=\"receipt.bin\"");
    }
}

// The integrity reply is check_integrity's result with three values settled by the route. The
// diagnostics must then agree with that same result.
TEST_F(BooksServerTest, IntegrityAndDiagnostics) {
    auto integrity = server().get("/api/system/integrity-check");
    ASSERT_EQ(integrity.status, 200u) << integrity.body;
    auto checked = db_->check_integrity();
    ASSERT_TRUE(checked.ok());
    auto integrity_reply = json_of(integrity);
    // Counted directly in the table, so that both replies are held against the database and not
    // just against each other.
    const int64_t legs = db_->with_connection([](sqlite3* conn) {
        return *sqlite::query_int64(conn, "SELECT count(*) FROM voucher_entries");
    });
    EXPECT_EQ(integrity_reply["voucher_entries_count"], legs);
    // The file's own page size and journal mode.
    const int64_t page_size = db_->with_connection([](sqlite3* conn) {
        return *sqlite::query_int64(conn, "PRAGMA page_size");
    });
    EXPECT_EQ(integrity_reply["page_size"], page_size);
    EXPECT_EQ(integrity_reply["wal_mode"], "WAL");
    // These three were compared above on their own. Taking them out on both sides lets the next
    // check demand that everything else is equal, with no key added or lost.
    for (const char* key : {"voucher_entries_count", "page_size", "wal_mode"}) {
        integrity_reply.erase(key);
        checked->erase(key);
    }
    EXPECT_EQ(integrity_reply, *checked);

    auto diagnostics = json_of(server().get("/api/system/diagnostics"));
    EXPECT_EQ(diagnostics["active_company"], "Varnel Trading Co.");
    EXPECT_EQ(diagnostics["app_name"], "Zelvora Orvelle");
    // Asked of the linked SQLite library, so a library upgrade does not break the test.
    EXPECT_EQ(diagnostics["database_engine"], std::string("SQLite ") + sqlite3_libversion());
    EXPECT_EQ(diagnostics["http_port"], 9191);
    EXPECT_EQ(diagnostics["rav_ai_port"], 9195);
    EXPECT_EQ(diagnostics["tally_xml_port"], 9000);
    EXPECT_EQ(diagnostics["status"], "healthy");
    EXPECT_EQ(diagnostics["sqlite_integrity"], (*checked)["status"]);
    EXPECT_EQ(diagnostics["total_ledgers"], (*checked)["ledgers_count"]);
    EXPECT_EQ(diagnostics["total_vouchers"], (*checked)["vouchers_count"]);
    EXPECT_EQ(diagnostics["version"], sqlite3_libversion());
    EXPECT_EQ(diagnostics["wal_mode"], "WAL");
    EXPECT_EQ(diagnostics["page_size"], page_size);
    // Real figures for the diagnostics screen.
    EXPECT_EQ(diagnostics["database_file"], std::filesystem::path(db_->path()).filename().string());
    // Only a lower bound: in WAL mode part of the content can lie in a separate log file beside
    // the main one.
    EXPECT_GE(diagnostics["database_size_bytes"].get<int64_t>(),
              static_cast<int64_t>(std::filesystem::file_size(db_->path())));
    EXPECT_EQ(diagnostics["voucher_entries_count"], legs);
    EXPECT_EQ(diagnostics["audit_trail_count"], (*checked)["audit_trail_count"]);
    EXPECT_EQ(diagnostics["served_host"], "127.0.0.1");
    // The port the test server really listens on, as opposed to http_port above, which stays 9191.
    EXPECT_EQ(diagnostics["served_port"], server().port());
    EXPECT_FALSE(diagnostics.contains("error"));
    // Every one of the 19 keys is checked above, so a new key in the reply makes this fail until
    // it gets a check of its own.
    EXPECT_EQ(diagnostics.size(), 19u);
    // The company the request names.
    ASSERT_EQ(server().post("/api/companies", R"({"name":"Second Co","financial_year_from":"2026-04-01","state":"Kerala","state_code":"32"})").status,
              200u);
    // The new company gets id 2, after company 1 of the fixture books.
    EXPECT_EQ(json_of(server().get("/api/system/diagnostics?company_id=2"))["active_company"], "Second Co");
}

// The books file is broken underneath the open handle: the checks fail, the
// diagnostics say so (never "healthy") and the receipt falls back.
TEST_F(BooksServerTest, FailedReadsFallBack) {
    db_->with_connection([](sqlite3* conn) {
        // A schema that no longer parses fails every statement from here on.
        sqlite3_exec(conn,
                     "PRAGMA writable_schema=ON;"
                     "UPDATE sqlite_schema SET sql='CREATE TABLE companies(' WHERE name='companies';"
                     "PRAGMA writable_schema=OFF;",
                     nullptr, nullptr, nullptr);
        // SQLite goes on using the schema it has already parsed, so the edited text alone changes
        // nothing. Raising the schema version by one makes it read the schema again, and that is
        // when the parse fails.
        int version = 0;
        sqlite3_stmt* st = nullptr;
        sqlite3_prepare_v2(conn, "PRAGMA schema_version", -1, &st, nullptr);
        if (sqlite3_step(st) == SQLITE_ROW) version = sqlite3_column_int(st, 0);
        sqlite3_finalize(st);
        sqlite3_exec(conn, ("PRAGMA schema_version=" + std::to_string(version + 1)).c_str(), nullptr, nullptr,
                     nullptr);
    });
    auto integrity = server().get("/api/system/integrity-check");
    EXPECT_EQ(integrity.status, 400u);
    // A result of 0 from rfind with start 0 means the text begins with this prefix; what follows
    // is left open.
    EXPECT_EQ(json_of(integrity)["error"].get<std::string>().rfind("Integrity check failed: ", 0), 0u)
        << integrity.body;

    auto diagnostics = server().get("/api/system/diagnostics");
    // The diagnostics still answer 200 when the database cannot be read. The trouble shows in the
    // body: values that could not be read are null, not zero, and error holds a text.
    EXPECT_EQ(diagnostics.status, 200u);
    auto d = json_of(diagnostics);
    EXPECT_EQ(d["active_company"], nullptr);
    EXPECT_EQ(d["status"], "unhealthy");
    EXPECT_EQ(d["sqlite_integrity"], "check failed");
    EXPECT_EQ(d["total_vouchers"], nullptr);
    EXPECT_TRUE(d["error"].is_string()) << diagnostics.body;

    // With the company unreadable, the route prints the wide receipt for the fallback company
    // instead of an error.
    EXPECT_EQ(server().get("/api/print/escpos").body,
              escpos_demo_receipt(fallback_company(testing::fixture_today()), false, testing::fixture_today()));
}

// Starts a server of its own so that the port is a known, unusual one. The addresses depend on the
// machine, so the checks compare the reply's fields with each other instead of with fixed values.
TEST_F(BooksServerTest, LanInfoReply) {
    ServerContext ctx;
    ctx.db = db_;
    ctx.http_port = 9321;
    testing::RunningServer own(ctx);
    auto reply = own.get("/api/system/lan-info");
    ASSERT_EQ(reply.status, 200u);
    auto info = json_of(reply);
    ASSERT_TRUE(info["all_ips"].is_array());
    const std::string local = info["local_ip"].get<std::string>();
    EXPECT_EQ(info["port"], 9321);
    EXPECT_EQ(info["is_connected"], is_connected_ip(local));
    // Without a usable LAN address the URL is empty, not one that points to 127.0.0.1.
    EXPECT_EQ(info["lan_url"], is_connected_ip(local) ? "http://" + local + ":9321" : "");
    for (const auto& ip : info["all_ips"]) EXPECT_TRUE(is_connected_ip(ip.get<std::string>())) << ip;
    // Also fixes all_ips as the first key of the reply text, which comparing parsed JSON would not
    // show.
    EXPECT_EQ(reply.body.rfind(R"({"all_ips":[)", 0), 0u) << reply.body;
}

// A client on the LAN reaches us by our own address: the local-only routes
// refuse it, everything else serves it.
TEST_F(BooksServerTest, LanClientRefusedOnLocalOnlyRoutes) {
    const auto ips = get_all_lan_ips();
    // Without a LAN address there is nothing to bind the second server to, so the test is skipped,
    // not failed.
    if (ips.empty()) GTEST_SKIP() << "this machine has no LAN address";
    const std::string lan = ips.front();
    ServerContext ctx;
    ctx.db = db_;
    BindPlan plan;
    plan.primary = lan;
    // Port 0 lets the system pick a free port, which own.port() then reports.
    plan.port = 0;
    testing::RunningServer own(ctx, plan);
    ASSERT_TRUE(own.bound());
    for (const char* target : {"/api/app/quit", "/api/import/file-path", "/api/import/tally-binary-folder"}) {
        SCOPED_TRACE(target);
        // Connecting to the LAN address makes the server see that address as the peer, so this
        // local connection stands in for another device. Quit is safe to list only because it is
        // refused; if served, it would end the test process.
        testing::HttpConnection connection(own.port(), lan);
        auto reply = connection.request("POST", target, R"({"path":"/etc/hostname"})");
        EXPECT_EQ(reply.status, 403u);
        EXPECT_EQ(json_of(reply)["error"], std::string(kLoopbackOnlyMessage));
    }
    testing::HttpConnection connection(own.port(), lan);
    EXPECT_EQ(connection.request("GET", "/api/system/diagnostics").status, 200u);
}

// On the local-only routes the program's own window names the machine by a
// loopback literal or "localhost"; any other name, the machine's own and its
// multicast-DNS name included, could be one that a device on the network
// rebinds, so it is refused there. (Quit is only ever sent refused Hosts.)
TEST_F(BooksServerTest, LocalOnlyRoutesTrustOnlyLoopbackNames) {
    // The Host values in the table must name the port in use, which is known only once the server
    // runs.
    const std::string port = std::to_string(server().port());
    const std::string own = own_host_name();
    struct Case {
        std::string host;
        bool served;
    };
    std::vector<Case> cases = {
        {"127.0.0.1:" + port, true},  {"127.0.0.1", true},          {"localhost:" + port, true},
        {"LocalHost:" + port, true},  {"[::1]:" + port, true},      {"localhost.:" + port, false},
        {"127.0.0.2:" + port, false}, {"192.168.1.20:" + port, false}, {"", false},
    };
    // The machine may report no name; the rows would then be just a port or start with a dot, so
    // they are added only when there is one.
    if (!own.empty()) {
        cases.push_back({own + ":" + port, false});
        cases.push_back({own + ".local:" + port, false});
    }
    for (const Case& c : cases) {
        for (const char* target : {"/api/app/quit", "/api/import/file-path", "/api/import/tally-binary-folder"}) {
            // A quit that is served would end the test process itself.
            if (c.served && std::string_view(target) == "/api/app/quit") continue;
            SCOPED_TRACE(c.host + " " + target);
            // The connection comes over loopback, so the peer address passes and the Host header
            // alone decides. The different error message below tells this refusal from the one for
            // LAN clients.
            testing::HttpConnection connection(server().port());
            auto reply =
                connection.request("POST", target, R"({"path":"/nonexistent/zelvora-test"})", {{"Host", c.host}});
            if (c.served) {
                // The path does not exist, so the import itself may well answer an error. All that
                // matters is that the request got past the Host check.
                EXPECT_NE(reply.status, 403u) << reply.body;
            } else {
                EXPECT_EQ(reply.status, 403u) << reply.body;
                EXPECT_EQ(json_of(reply)["error"], std::string(kLoopbackHostMessage));
            }
        }
    }
    // The page's other routes still answer to the machine's names.
    if (!own.empty())
        EXPECT_EQ(server().get("/api/companies", {{"Host", own + ".local:" + port}}).status, 200u);
}

// Quit ends the whole process with status 0 after its reply, so it runs in a
// child process of its own.
TEST(Quit, ChildProcessExitsWithStatusZero) {
    // The pipe carries the port from the child to the parent, which cannot know it otherwise.
    int ports[2];
    ASSERT_EQ(pipe(ports), 0);
    testing::TempDir dir;
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // Each side closes the end it does not use. With the parent's write end closed, a child
        // that dies early makes the parent's read return at once instead of waiting forever.
        close(ports[0]);
        auto db = Database::open(dir.file("books.sqlite"));
        // Each failure in the child has its own exit status, 3, 4 or 5, so the final check shows
        // which step went wrong. _exit skips the exit handlers and buffered output copied from the
        // parent.
        if (!db) _exit(3);
        ServerContext ctx;
        ctx.db = *db;
        auto* server = new testing::RunningServer(ctx);  // never destroyed: the process ends under it
        const uint16_t port = server->port();
        if (write(ports[1], &port, sizeof port) != sizeof port) _exit(4);
        // Keeps the child alive while the server's own threads answer; quit has to end the process
        // during this wait.
        std::this_thread::sleep_for(10s);
        _exit(5);  // quit never came
    }
    close(ports[1]);
    uint16_t port = 0;
    // Waits until the child has written its port, which it does only after the server is up, so
    // the request below does not come too early.
    ASSERT_EQ(read(ports[0], &port, sizeof port), static_cast<ssize_t>(sizeof port));
    close(ports[0]);

    auto reply = testing::http_request(port, "POST", "/api/app/quit");
    EXPECT_EQ(reply.status, 200u);
    EXPECT_EQ(reply.body, R"({"status":"quitting"})");
    EXPECT_EQ(reply.header("Access-Control-Allow-Origin"), "*");

    int status = 0;
    pid_t done = 0;
    // Polls up to 50 times with 20 ms between, about one second in all. With WNOHANG waitpid
    // returns 0 while the child still runs and its process id once it has ended.
    for (int i = 0; i < 50 && done == 0; ++i) {
        done = waitpid(child, &status, WNOHANG);
        if (done == 0) std::this_thread::sleep_for(20ms);
    }
    if (done == 0) {
        // A child that hangs is killed and then waited for, so it neither outlives the test nor
        // stays behind as a zombie.
        kill(child, SIGKILL);
        waitpid(child, &status, 0);
        FAIL() << "the process did not end within a second of the reply";
    }
    // The exit status has meaning only if the child ended by itself; one ended by a signal stops
    // the test here.
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

}  // namespace
}  // namespace zelvora
