// Bad input on every route that reads a body or a query, against a real
// server on a free loopback port: malformed JSON, wrong types, huge numbers,
// invalid UTF-8, deep nesting, empty and oversized bodies. Every reply is an
// error with a JSON `error` (or the route's documented fallback), the server
// keeps answering, and the books stay as they were.
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "db/database.h"
#include "models/json.h"
#include "server/server_fixture.h"
#include "tally_xml/port9000_state.h"

namespace zelvora::testing {
namespace {

// A loopback port that nothing listens on (bound once, then released).
uint16_t closed_port() {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    socklen_t len = sizeof addr;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
    ::close(fd);
    return ntohs(addr.sin_port);
}

std::string nested(int depth) { return std::string(depth, '[') + std::string(depth, ']'); }

struct BadBody {
    std::string what;
    std::string body;
    // Only for targets that begin with one of these (all when empty): a
    // record without number fields reads a body of only unknown keys as
    // valid.
    std::vector<std::string> only = {};
};

// Bodies that no route can take as what it expects.
const std::vector<BadBody>& bad_bodies() {
    static const std::vector<BadBody> bodies = {
        {"empty", ""},
        {"truncated object", "{\"name\":\"a\",\"entries\":[{\"ledger_id\":1"},
        {"trailing garbage", "{\"name\":\"a\"} x"},
        {"bare word", "hello"},
        {"lone comma", ","},
        {"array", "[1,2,3]"},
        {"string", "\"text\""},
        {"null", "null"},
        {"wrong types",
         "{\"id\":\"1\",\"name\":5,\"company_id\":\"x\",\"group_id\":true,\"entries\":\"x\",\"inventory\":{},"
         "\"items\":{},\"entry_id\":\"7\",\"path\":7,\"state\":[],\"opening_balance\":\"big\"}"},
        {"float ids", "{\"id\":1.5,\"company_id\":1.0,\"group_id\":2.5,\"entry_id\":7.0,\"items\":[{\"entry_id\":1.5}]}"},
        {"huge integers",
         "{\"id\":99999999999999999999,\"company_id\":-9223372036854775809,\"group_id\":1e30,"
         "\"entry_id\":18446744073709551616,\"items\":[{\"entry_id\":1e400}]}"},
        {"huge doubles",
         "{\"voucher_type\":\"Journal\",\"date\":\"2026-05-01\",\"total_amount\":1e400,\"opening_balance\":1e400,"
         "\"credit_limit\":-1e400,\"opening_qty\":1e400,\"entries\":[{\"ledger_id\":1,\"amount\":1e400,"
         "\"is_debit\":true},{\"ledger_id\":2,\"amount\":1e400,\"is_debit\":false}]}",
         {"/api/vouchers", "/api/ledgers", "/api/items"}},
        {"invalid UTF-8 in a string", "{\"name\":\"\xff\xfe\",\"state\":\"\xc3\x28\",\"path\":\"\xed\xa0\x80\"}"},
        {"invalid UTF-8 bytes", "\xc3\x28\xa0\xa1\xff"},
        {"lone surrogate escape", "{\"name\":\"\\ud800\",\"state\":\"\\udc00x\"}"},
        {"duplicate key", "{\"name\":\"a\",\"name\":\"b\",\"entries\":[],\"entries\":[]}"},
        {"NUL byte", std::string("{\"name\":\"a\0b\"", 13) + "}"},
        {"deep nesting", nested(200000)},
        {"deep nesting in a member", "{\"entries\":" + nested(100000) + ",\"items\":" + nested(1000) + "}",
         {"/api/vouchers", "/api/bank", "/api/import/file-path", "/api/import/tally-binary-folder", "/api/ai"}},
    };
    return bodies;
}

struct BodyRoute {
    const char* method;
    const char* target;
    // The route's documented fallback answers 200 to a body that it cannot
    // use (any body but one that is not UTF-8).
    bool falls_back = false;
    // Bad bodies that the route documents as a success.
    std::set<std::string> documented_success = {};
};

const BodyRoute kBodyRoutes[] = {
    {"POST", "/api/companies"},
    {"POST", "/api/company"},
    {"POST", "/api/ledgers"},
    {"POST", "/api/items"},
    {"POST", "/api/godowns"},
    {"POST", "/api/cost-centres"},
    {"POST", "/api/vouchers"},
    {"POST", "/api/vouchers?company_id=1"},
    {"PUT", "/api/vouchers/1"},
    {"POST", "/api/bank/reconcile-batch"},
    {"POST", "/api/bank/reconcile"},
    {"POST", "/api/backup/restore"},
    {"POST", "/api/import/tally-xml"},
    {"POST", "/api/import/file-path"},
    {"POST", "/api/import/tally-binary-folder"},
    {"POST", "/api/ai/rav/decide", true},
};

// Targets whose query values are read; each gets every bad value below in
// place of {}. The readers fall back to their defaults, so 200 is a valid
// answer here as long as nothing breaks.
const char* const kQueryTargets[] = {
    "/api/company/stats?id={}",
    "/api/company?id={}",
    "/api/vouchers?company_id={}",
    "/api/backup/export?company_id={}",
    "/api/print/escpos?width={}",
    "/api/reports/daybook?limit={}&offset={}&date={}",
    "/api/reports/daybook/count?date={}",
    "/api/reports/brs?ledger_id={}",
    "/api/gst/eway-bill?id={}&vehicle_no={}&transporter_name={}&transporter_id={}&trans_doc_no={}&trans_distance={}",
    "/api/vouchers/{}",
};

const char* const kBadQueryValues[] = {
    "",      "abc",   "-",     "+",     "99999999999999999999", "-9223372036854775809", "1e3", "0x10",
    "%",     "%4",    "%zz",   "%ff%fe%c3%28", "%00",  "%ED%A0%80", "a+b%2B",  "1;DROP TABLE vouchers",
    "'%20OR%201=1", "%2e%2e%2f%2e%2e%2fetc%2fpasswd",
};

std::string fill(std::string templ, const std::string& value) {
    for (std::size_t at; (at = templ.find("{}")) != std::string::npos;) templ.replace(at, 2, value);
    return templ;
}

class BadInputSweep : public ::testing::Test {
protected:
    void SetUp() override {
        auto opened = Database::open(dir_.file("books.sqlite"));
        ASSERT_TRUE(opened.ok()) << opened.error();
        db_ = *opened;
        ServerContext ctx;
        ctx.db = db_;
        ctx.port9000 = std::make_shared<Port9000State>();
        ctx.decision_port = closed_port();
        ctx.tally_port = closed_port();
        server_ = std::make_unique<RunningServer>(ctx);
        ASSERT_TRUE(server_->bound());
    }

    // Everything a bad request could have changed, one line per table.
    std::vector<std::string> books() {
        std::vector<std::string> out;
        auto add = [&](const auto& result) {
            out.push_back(result.ok() ? to_json(*result) : "error: " + result.error());
        };
        add(db_->get_companies());
        add(db_->get_ledgers(1));
        add(db_->get_stock_items(1));
        add(db_->get_godowns(1));
        add(db_->get_cost_centres(1));
        add(db_->get_vouchers(1, 100000));
        auto integrity = db_->check_integrity();
        out.push_back(integrity.ok() ? dump_json(*integrity) : "error: " + integrity.error());
        return out;
    }

    void expect_books_unchanged(const std::vector<std::string>& before) {
        const auto after = books();
        const char* const names[] = {"companies", "ledgers", "stock items", "godowns", "cost centres", "vouchers",
                                     "integrity"};
        for (std::size_t i = 0; i < before.size(); ++i)
            if (before[i] != after[i]) {
                const auto at = std::mismatch(before[i].begin(), before[i].end(), after[i].begin(), after[i].end());
                const auto from = static_cast<std::size_t>(at.second - after[i].begin());
                ADD_FAILURE() << names[i] << " changed; now, from the first difference: "
                              << after[i].substr(from > 40 ? from - 40 : 0, 240);
            }
    }

    // An error status with {"error": "<text>"}.
    static ::testing::AssertionResult is_json_error(const HttpReply& r) {
        if (r.status < 400) return ::testing::AssertionFailure() << "status " << r.status << ": " << r.body;
        auto parsed = parse_json(r.body);
        if (!parsed.ok() || !parsed->is_object() || !parsed->contains("error") || !(*parsed)["error"].is_string())
            return ::testing::AssertionFailure() << "status " << r.status << " without a JSON error: " << r.body;
        return ::testing::AssertionSuccess();
    }

    void expect_alive(const std::string& after) {
        auto r = server_->get("/api/companies");
        EXPECT_EQ(r.status, 200u) << "server stopped answering after " << after;
    }

    TempDir dir_;
    std::shared_ptr<Database> db_;
    std::unique_ptr<RunningServer> server_;
    std::map<std::string, std::set<std::string>> unfinished_;  // 501 answers, by route
};

TEST_F(BadInputSweep, EveryBodyRouteRefusesBadBodiesAndLeavesTheBooks) {
    const auto before = books();
    for (const BodyRoute& route : kBodyRoutes) {
        for (const auto& [what, body, only] : bad_bodies()) {
            if (!only.empty() && std::none_of(only.begin(), only.end(), [&](const std::string& prefix) {
                    return std::string_view(route.target).starts_with(prefix);
                }))
                continue;
            SCOPED_TRACE(std::string(route.method) + " " + route.target + " with " + what);
            HttpReply r;
            ASSERT_NO_THROW(r = server_->send(route.method, route.target, body,
                                              {{"Content-Type", "application/json"}}));
            if (r.status == 501) unfinished_[route.target].insert(what);
            const bool utf8_failure = what.find("invalid UTF-8") != std::string::npos;
            if (route.documented_success.count(what)) {
                EXPECT_EQ(r.status, 200u) << r.body;
            } else if (route.falls_back && !utf8_failure && r.status != 413) {
                EXPECT_EQ(r.status, 200u) << r.body;
                EXPECT_TRUE(parse_json(r.body).ok()) << r.body;
            } else {
                EXPECT_TRUE(is_json_error(r));
                EXPECT_LT(r.status, 500u) << r.body;
            }
        }
        expect_alive(route.target);
    }
    expect_books_unchanged(before);
    for (const auto& [target, cases] : unfinished_) ADD_FAILURE() << target << " still answers 501";
}

TEST_F(BadInputSweep, EveryQueryRouteSurvivesBadValuesAndLeavesTheBooks) {
    const auto before = books();
    for (const char* templ : kQueryTargets) {
        for (const char* value : kBadQueryValues) {
            const std::string target = fill(templ, value);
            SCOPED_TRACE("GET " + target);
            HttpReply r;
            ASSERT_NO_THROW(r = server_->get(target));
            if (r.status == 200) continue;  // the documented default applied
            if (r.status == 404 && r.body.empty()) continue;  // a voucher path whose id is no integer
            EXPECT_TRUE(is_json_error(r));
            EXPECT_LT(r.status, 500u) << r.body;
        }
        expect_alive(templ);
    }
    // A very long value, and raw bytes that are not UTF-8, in the target.
    for (const std::string& target : {fill(kQueryTargets[5], std::string(6000, '9')),
                                     std::string("/api/gst/eway-bill?id=1&vehicle_no=\xff\xfe")}) {
        HttpReply r;
        ASSERT_NO_THROW(r = server_->get(target));
        EXPECT_TRUE(r.status == 200 || is_json_error(r)) << r.status << " " << r.body;
    }
    expect_alive("long and raw query values");
    expect_books_unchanged(before);
}

TEST_F(BadInputSweep, OversizedBodiesAreRefusedBeforeTheyAreRead) {
    const auto before = books();
    for (const char* target : {"/api/vouchers", "/api/import/tally-xml", "/api/ledgers"}) {
        SCOPED_TRACE(target);
        HttpConnection conn(server_->port());
        conn.send_raw(std::string("POST ") + target +
                      " HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: application/json\r\n"
                      "Content-Length: 1099511627776\r\n\r\n{\"name\":");
        HttpReply r = conn.read_reply();
        EXPECT_EQ(r.status, 413u) << r.body;
        EXPECT_TRUE(is_json_error(r));
    }
    // A body that is just over the limit, sent whole, chunked.
    {
        HttpConnection conn(server_->port());
        const std::string chunk(1 << 20, ' ');
        std::string head = "POST /api/vouchers HTTP/1.1\r\nHost: 127.0.0.1\r\nTransfer-Encoding: chunked\r\n\r\n";
        conn.send_raw(head);
        HttpReply r;
        try {
            char size_line[32];
            std::snprintf(size_line, sizeof size_line, "%zx\r\n", chunk.size());
            for (int i = 0; i < 65; ++i) conn.send_raw(size_line + chunk + "\r\n");
            conn.send_raw("0\r\n\r\n");
        } catch (const std::exception&) {
            // The server may stop reading once the limit is passed.
        }
        ASSERT_NO_THROW(r = conn.read_reply());
        EXPECT_EQ(r.status, 413u) << r.body;
        EXPECT_TRUE(is_json_error(r));
    }
    expect_alive("oversized bodies");
    expect_books_unchanged(before);
}

// The reset refuses every body it cannot use, and takes an empty one for
// its defaults: a success that changes the books, so it comes last.
TEST_F(BadInputSweep, ResetRefusesBodiesItCannotUseAndTakesAnEmptyOne) {
    const auto before = books();
    // An object of members the reset does not read (or reads twice, the
    // last one counting) is a usable body: every member it reads is missing.
    const std::set<std::string> usable = {"empty", "float ids", "duplicate key"};
    for (const auto& [what, body, only] : bad_bodies()) {
        if (usable.count(what)) continue;
        SCOPED_TRACE(what);
        auto r = server_->post("/api/company/reset-clean", body, {{"Content-Type", "application/json"}});
        EXPECT_TRUE(is_json_error(r));
        EXPECT_LT(r.status, 500u) << r.body;
    }
    expect_alive("the refused resets");
    expect_books_unchanged(before);
    auto r = server_->post("/api/company/reset-clean", "", {{"Content-Type", "application/json"}});
    EXPECT_EQ(r.status, 200u) << r.body;
    auto company = db_->get_company(1);
    ASSERT_TRUE(company.ok()) << company.error();
    EXPECT_EQ(company->name, "My Business Co.");
}

}  // namespace
}  // namespace zelvora::testing
