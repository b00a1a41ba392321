// Who may reach the API: the Host a request addresses and the Origin a
// browser says it comes from.
#include <gtest/gtest.h>

#include <optional>

#include "server/access.h"
#include "server_fixture.h"

namespace zelvora {
namespace {

using testing::BooksServerTest;

TEST(AccessRefusal, HostAndOriginTable) {
    using O = std::optional<std::string_view>;
    struct Case {
        O host;
        O origin;
        bool allowed;
    } cases[] = {
        // No Origin: not a cross-origin browser request.
        {"127.0.0.1:9191", O{}, true},
        {"192.168.1.20:9191", O{}, true},
        {"localhost:9191", O{}, true},
        {"LOCALHOST", O{}, true},
        {"[::1]:9191", O{}, true},
        {"[fe80::1]", O{}, true},
        {"books-pc:9191", O{}, true},  // this machine's own name
        {"Books-PC", O{}, true},
        {O{}, O{}, true},              // HTTP/1.0 without Host
        {"books-pc.local:9191", O{}, true},  // its multicast-DNS name
        {"BOOKS-PC.LOCAL.", O{}, true},
        {"books-pc.:9191", O{}, true},       // trailing-dot forms
        {"localhost.:9191", O{}, true},
        {"localhost.", "http://localhost.:9191", false},  // port differs
        {"localhost.:9191", "http://localhost.:9191", true},
        {"books-pc.local.local", O{}, false},
        {"localhost..", O{}, false},
        {"local", O{}, false},
        {".local", O{}, false},
        {"other-pc.local", O{}, false},
        {"localhost.local", O{}, false},
        // Names that could point here by DNS rebinding.
        {"evil.example:9191", O{}, false},
        {"books-pc.evil.example", O{}, false},
        {"127.0.0.1.nip.io:9191", O{}, false},
        {"::1", O{}, false},           // IPv6 only in brackets
        {"[not-an-ip]", O{}, false},
        {"127.0.0.1:99999", O{}, false},
        {"127.0.0.1:", O{}, false},
        {"", O{}, false},
        {"user@127.0.0.1", O{}, false},
        // Same origin: scheme http, same host and port.
        {"127.0.0.1:9191", "http://127.0.0.1:9191", true},
        {"192.168.1.20:9191", "http://192.168.1.20:9191", true},
        {"LocalHost:9191", "http://localhost:9191", true},
        {"127.0.0.1", "http://127.0.0.1:80", true},
        {"[::1]:9191", "http://[::1]:9191", true},
        // Any other origin.
        {"127.0.0.1:9191", "http://evil.example", false},
        {"127.0.0.1:9191", "http://127.0.0.1:8080", false},
        {"127.0.0.1:9191", "https://127.0.0.1:9191", false},
        {"127.0.0.1:9191", "http://localhost:9191", false},
        {"127.0.0.1:9191", "null", false},
        {"127.0.0.1:9191", "http://127.0.0.1:9191/", false},
        {"127.0.0.1:9191", "", false},
        {O{}, "http://127.0.0.1:9191", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.host.value_or("<none>")) + " / " + std::string(c.origin.value_or("<none>")));
        EXPECT_EQ(!access_refusal(c.host, c.origin, "books-pc").has_value(), c.allowed);
    }
}

TEST_F(BooksServerTest, CrossOriginWriteIsRefusedBeforeTheHandler) {
    const auto before = db_->get_ledgers(1);
    ASSERT_TRUE(before.ok());
    const std::string body = R"({"name":"Planted Ledger","group_id":1})";
    auto refused = server().post("/api/ledgers", body, {{"Origin", "http://evil.example"}});
    EXPECT_EQ(refused.status, 403u);
    EXPECT_EQ(refused.body, R"({"error":"Cross-origin requests are not allowed"})");
    EXPECT_EQ(db_->get_ledgers(1)->size(), before->size());

    // The preflight of a foreign page is refused as well.
    auto preflight = server().send("OPTIONS", "/api/ledgers", {}, {{"Origin", "http://evil.example"}});
    EXPECT_EQ(preflight.status, 403u);

    // The page's own origin passes.
    const std::string own = "http://127.0.0.1:" + std::to_string(server().port());
    auto allowed = server().post("/api/ledgers", body, {{"Origin", own}});
    EXPECT_EQ(allowed.status, 200u) << allowed.body;
    EXPECT_EQ(db_->get_ledgers(1)->size(), before->size() + 1);
}

TEST_F(BooksServerTest, ForeignHostIsRefusedAndOwnNamesPass) {
    auto refused = server().get("/api/ledgers", {{"Host", "rebind.evil.example:9191"}});
    EXPECT_EQ(refused.status, 403u);
    EXPECT_EQ(refused.header("Content-Type"), "application/json");
    EXPECT_NE(refused.body.find("\"error\""), std::string::npos);
    EXPECT_EQ(server().get("/", {{"Host", "evil.example"}}).status, 403u);

    EXPECT_EQ(server().get("/api/ledgers", {{"Host", "localhost"}}).status, 200u);
    EXPECT_EQ(server().get("/api/ledgers", {{"Host", own_host_name()}}).status, 200u);
    EXPECT_EQ(server().get("/api/ledgers", {{"Host", own_host_name() + ".local:9191"}}).status, 200u);
    EXPECT_EQ(server().get("/api/ledgers", {{"Host", "localhost."}}).status, 200u);
    // A request without Host and without Origin, as a bare HTTP/1.0 client sends it.
    auto bare = testing::http_raw(server().port(), "GET /api/units HTTP/1.0\r\n\r\n");
    EXPECT_EQ(bare.status, 200u);
}

TEST_F(BooksServerTest, RefusedUploadIsNotRead) {
    // A foreign page cannot push a backup over the books: refused on its
    // headers, before the body arrives.
    testing::HttpConnection connection(server().port());
    connection.send_raw("POST /api/backup/restore HTTP/1.1\r\nHost: 127.0.0.1\r\nOrigin: http://evil.example\r\n"
                        "Content-Length: 1000000\r\n\r\n");
    auto reply = connection.read_reply();
    EXPECT_EQ(reply.status, 403u);
}

}  // namespace
}  // namespace zelvora
