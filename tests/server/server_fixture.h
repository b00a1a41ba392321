#pragma once
// A real API server on a free loopback port, served on a thread of its own,
// over a temporary books file.
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <thread>

#include "db/database.h"
#include "models/date.h"
#include "models/json.h"
#include "server/http_server.h"
#include "support/http_client.h"
#include "support/temp_dir.h"

namespace zelvora::testing {

inline BindPlan loopback_plan(uint16_t port = 0) {
    BindPlan plan;
    plan.primary = "127.0.0.1";
    plan.port = port;
    return plan;
}

class RunningServer {
public:
    explicit RunningServer(ServerContext ctx, BindPlan plan = loopback_plan()) {
        thread_ = std::thread([this, ctx = std::move(ctx), plan] { (void)serve_http(ctx, plan, control_); });
        port_ = control_->wait_until_bound().value_or(0);
    }
    ~RunningServer() {
        control_->stop();
        thread_.join();
    }
    RunningServer(const RunningServer&) = delete;
    RunningServer& operator=(const RunningServer&) = delete;

    uint16_t port() const { return port_; }
    bool bound() const { return port_ != 0; }
    HttpReply get(std::string_view target, const HeaderList& headers = {}) const {
        return http_request(port_, "GET", target, {}, headers);
    }
    HttpReply post(std::string_view target, std::string_view body, const HeaderList& headers = {}) const {
        return http_request(port_, "POST", target, body, headers);
    }
    HttpReply send(std::string_view method, std::string_view target, std::string_view body = {},
                   const HeaderList& headers = {}) const {
        return http_request(port_, method, target, body, headers);
    }

private:
    std::shared_ptr<HttpServerControl> control_ = std::make_shared<HttpServerControl>();
    std::thread thread_;
    uint16_t port_ = 0;
};

// The JSON body of a reply (null, and a test failure, when it is not JSON).
inline JsonValue json_of(const HttpReply& reply) {
    auto value = parse_json(reply.body);
    EXPECT_TRUE(value.ok()) << reply.body;
    return value.ok() ? *value : JsonValue();
}

// The `error` text of a 400 reply.
inline std::string error_of(const HttpReply& reply) {
    EXPECT_EQ(reply.status, 400u) << reply.body;
    const JsonValue v = json_of(reply);
    return v.is_object() && v.contains("error") && v["error"].is_string() ? v["error"].get<std::string>() : "";
}

// The day the books servers of the tests take for "today".
inline Date fixture_today() { return *Date::parse_iso("2026-10-14"); }

// A fresh books file (with the sample company) behind a running server.
class BooksServerTest : public ::testing::Test {
protected:
    void SetUp() override {
        auto opened = Database::open(dir_.file("books.sqlite"));
        ASSERT_TRUE(opened.ok()) << opened.error();
        db_ = *opened;
        ServerContext ctx;
        ctx.db = db_;
        ctx.clock = std::make_shared<FixedClock>(fixture_today());
        server_ = std::make_unique<RunningServer>(ctx);
        ASSERT_TRUE(server_->bound());
    }
    void TearDown() override { server_.reset(); }

    RunningServer& server() { return *server_; }

    TempDir dir_;
    std::shared_ptr<Database> db_;
    std::unique_ptr<RunningServer> server_;
};

}  // namespace zelvora::testing
