// Report, bank-reconciliation and GST routes over a real books file: each
// answers exactly what its report gives, reads its query the documented way
// and answers a failed read with the error reply.
#include <gtest/gtest.h>

#include <functional>

#include "db/database.h"
#include "gst/gst_engine.h"
#include "models/json.h"
#include "reports/reports.h"
#include "server_fixture.h"

namespace zelvora {
namespace {

using testing::BooksServerTest;
using testing::HttpReply;

// Builds the body of a balanced voucher: the same amount is debited to ledger 3 and credited to
// ledger 12. std::to_string writes six decimals, so 100.0 goes out as 100.000000. The number and
// date are pasted in unescaped, so they must hold no quote or backslash.
std::string receipt(const std::string& number, const std::string& date, double amount) {
    return R"({"voucher_type":"Receipt","voucher_number":")" + number + R"(","date":")" + date +
           R"(","total_amount":)" + std::to_string(amount) + R"(,"entries":[{"ledger_id":3,"amount":)" +
           std::to_string(amount) + R"(,"is_debit":true},{"ledger_id":12,"amount":)" + std::to_string(amount) +
           R"(,"is_debit":false}]})";
}

// Posts three receipts before each test: R-1 of 100 and R-3 of 300 on 5 April, R-2 of 200 on 2
// April. The counts and sums expected further down rest on exactly these dates and amounts.
class ReportRoutesTest : public BooksServerTest {
protected:
    // The base set-up has to come first, because the loop already posts through the server. A
    // failed post is fatal here, and googletest then skips the test body, so no test runs on
    // half-filled books.
    void SetUp() override {
        BooksServerTest::SetUp();
        for (int i = 1; i <= 3; ++i) {
            // The second receipt carries the earlier date, so the order of posting and the order
            // of dates differ.
            auto posted = server().post("/api/vouchers", receipt("R-" + std::to_string(i),
                                                                 i == 2 ? "2026-04-02" : "2026-04-05", 100.0 * i));
            ASSERT_EQ(posted.status, 200u) << posted.body;
        }
    }
};

// Turns a report result into the text a route should send. It uses EXPECT because the fatal ASSERT
// cannot be used in a function that returns a value. A failed result is recorded as a failure and
// gives an empty string, so it is not dereferenced.
template <class T>
std::string json_text(const Result<T>& r) {
    EXPECT_TRUE(r.ok()) << r.error();
    return r.ok() ? to_json(*r) : "";
}

// Compares each reply byte for byte with the same report taken directly from the same database for
// company 1. Apart from the day-book count, the table holds no figures of its own and stays right
// when the fixture books change.
TEST_F(ReportRoutesTest, EachRouteAnswersItsReport) {
    Database& db = *db_;
    // Starts on 2 April, the date of the earliest receipt posted in SetUp, so all three receipts
    // lie inside the period.
    auto april = [] { return ReportPeriod{*Date::parse_iso("2026-04-02"), *Date::parse_iso("2026-04-30")}; };
    struct Case {
        const char* target;
        // A function rather than a ready string, so the report is worked out inside the loop. If
        // that direct read fails, the failure is then listed under the target being tested.
        std::function<std::string()> want;
    } cases[] = {
        {"/api/reports/trial-balance", [&] { return json_text(Reports::get_trial_balance(db, 1)); }},
        {"/api/reports/pnl", [&] { return json_text(Reports::get_pnl(db, 1)); }},
        {"/api/reports/profit-loss?x", [&] { return json_text(Reports::get_pnl(db, 1)); }},
        {"/api/reports/balance-sheet", [&] { return json_text(Reports::get_balance_sheet(db, 1)); }},
        {"/api/reports/stock-summary", [&] { return json_text(Reports::get_stock_summary(db, 1)); }},
        {"/api/reports/outstandings", [&] { return json_text(Reports::get_outstandings(db, 1)); }},
        {"/api/reports/dashboard", [&] { return json_text(Reports::get_dashboard(db, 1, ReportPeriod{}, testing::fixture_today())); }},
        {"/api/reports/ratio-analysis", [&] { return json_text(Reports::get_ratio_analysis(db, 1)); }},
        {"/api/reports/ageing-analysis", [&] { return json_text(Reports::get_ageing_analysis(db, 1, testing::fixture_today())); }},
        {"/api/reports/ageing-analysis?as_of=2027-01-31",
         [&] { return json_text(Reports::get_ageing_analysis(db, 1, *Date::parse_iso("2027-01-31"))); }},
        // Every statement takes the period.
        {"/api/reports/pnl?from=2026-04-02&to=2026-04-30",
         [&] { return json_text(Reports::get_pnl(db, 1, april())); }},
        {"/api/reports/balance-sheet?from=2026-04-02&to=2026-04-30",
         [&] { return json_text(Reports::get_balance_sheet(db, 1, april())); }},
        {"/api/reports/cash-flow?from=2026-04-02&to=2026-04-30",
         [&] { return to_json(Reports::get_cash_flow(db, 1, april())); }},
        {"/api/reports/stock-summary?from=2026-04-02&to=2026-04-30",
         [&] { return json_text(Reports::get_stock_summary(db, 1, april())); }},
        {"/api/reports/outstandings?to=2026-04-30",
         [&] { return json_text(Reports::get_outstandings(db, 1, ReportPeriod{std::nullopt, april().to})); }},
        {"/api/reports/cash-flow", [&] { return to_json(Reports::get_cash_flow(db, 1)); }},
        {"/api/audit-trail", [&] { return json_text(Reports::get_audit_trail(db, 1, 100)); }},
        {"/api/reports/brs", [&] { return json_text(db.get_brs_report(1, 3)); }},
        {"/api/gst/gstr1", [&] { return json_text(GstEngine::generate_gstr1(db, 1)); }},
        {"/api/reports/gstr1", [&] { return json_text(GstEngine::generate_gstr1(db, 1)); }},
        {"/api/reports/gstr3b", [&] { return dump_json(*GstEngine::generate_gstr3b(db, 1)); }},
        {"/api/gst/gstr3b", [&] { return dump_json(*GstEngine::generate_gstr3b(db, 1)); }},
        {"/api/gst/gstr1?period=032026",
         [&] { return json_text(GstEngine::generate_gstr1(db, 1, std::string("032026"))); }},
        {"/api/reports/gstr1?period=042026",
         [&] { return json_text(GstEngine::generate_gstr1(db, 1, std::string("042026"))); }},
        {"/api/gst/gstr3b?period=032026",
         [&] { return dump_json(*GstEngine::generate_gstr3b(db, 1, std::string("032026"))); }},
        {"/api/reports/gstr3b?x=1&period=042026",
         [&] { return dump_json(*GstEngine::generate_gstr3b(db, 1, std::string("042026"))); }},
        {"/api/reports/daybook/count?date=2026-04-02", [] { return std::string(R"({"total":3})"); }},
    };
    // The day-book count in the last row expects 3 although only R-2 is dated 2 April: the count
    // does not narrow by date. It does narrow by from, as PeriodQueryTable shows.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.target);
        auto reply = server().get(c.target);
        EXPECT_EQ(reply.status, 200u);
        EXPECT_EQ(reply.header("Content-Type"), "application/json");
        EXPECT_EQ(reply.header("Access-Control-Allow-Origin"), "*");
        EXPECT_EQ(reply.body, c.want());
        // These routes exist for GET only, so a POST to the same target must find nothing.
        EXPECT_EQ(server().post(c.target, "").status, 404u);
    }
}

// Each row gives a query and the arguments it must turn into. The expected body is get_day_book
// called with those arguments, so the test covers the reading of the query, not the report itself.
TEST_F(ReportRoutesTest, DayBookQueryTable) {
    Database& db = *db_;
    using Opt = std::optional<int64_t>;
    struct Case {
        const char* query;
        std::optional<std::string> date;
        // The values after defaults are applied: a missing limit becomes 100 and a missing offset
        // 0. A negative limit is handed on unchanged, and an empty date counts as no date.
        Opt limit, offset;
    } cases[] = {
        {"", std::nullopt, 100, 0},
        {"?limit=2", std::nullopt, 2, 0},
        {"?offset=1", std::nullopt, 100, 1},
        {"?limit=-5", std::nullopt, -5, 0},
        {"?date=2026-04-02", "2026-04-02", 100, 0},
        {"?from_date=2026-04-05&limit=1", std::nullopt, 1, 0},  // names are exact
        {"?date=&limit=1", std::nullopt, 1, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.query);
        auto reply = server().get(std::string("/api/reports/daybook") + c.query);
        EXPECT_EQ(reply.status, 200u);
        EXPECT_EQ(reply.body, json_text(Reports::get_day_book(db, 1, c.date, c.limit, c.offset)));
    }
    // A value not of its form is refused by name, not taken for the default.
    struct Refusal {
        const char* query;
        const char* error;
    } refusals[] = {
        {"?limit=abc&offset=1", "limit must be a whole number"},
        {"?offset=1.5", "offset must be a whole number"},
        {"?limit=99999999999999999999", "limit must be a whole number"},
        {"?date=2026%2D04%2D02", "date must be a real date written YYYY-MM-DD"},
        {"?date=2026-04-31", "date must be a real date written YYYY-MM-DD"},
    };
    // The long limit has 20 digits and does not fit in 64 bits, whose signed maximum has 19. The
    // date with percent-encoded hyphens is refused in that form, and 31 April has the right form
    // but is no real day.
    for (const auto& c : refusals) {
        SCOPED_TRACE(c.query);
        EXPECT_EQ(error_of(server().get(std::string("/api/reports/daybook") + c.query)), c.error);
    }
    // Spot checks of what those calls give on these books.
    EXPECT_EQ(json_of(server().get("/api/reports/daybook?limit=2")).size(), 2u);
    // Only R-2 is dated 2 April.
    EXPECT_EQ(json_of(server().get("/api/reports/daybook?date=2026-04-02")).size(), 1u);
}

// The dashboard, day book and trial balance read an optional period; a date
// of another form is refused, and no period answers as before.
TEST_F(ReportRoutesTest, PeriodQueryTable) {
    // Starting on 3 April leaves out R-2 and keeps the two receipts of 5 April.
    EXPECT_EQ(json_of(server().get("/api/reports/daybook?from=2026-04-03&to=2026-04-30")).size(), 2u);
    // The last day belongs to the period: R-2 is dated 2 April itself and is still listed.
    EXPECT_EQ(json_of(server().get("/api/reports/daybook?to=2026-04-02")).size(), 1u);
    EXPECT_EQ(json_of(server().get("/api/reports/daybook/count?from=2026-04-03"))["total"], 2);
    // An empty from or to counts as not given, so the reply equals the dashboard without a period.
    EXPECT_EQ(server().get("/api/reports/dashboard?from=&to=").body, to_json(Reports::get_dashboard(*db_, 1)));
    auto dash = json_of(server().get("/api/reports/dashboard?from=2026-04-01&to=2026-04-04"));
    EXPECT_EQ(dash["period"], "1-Apr-2026 to 4-Apr-2026");
    // Of the three receipts only R-2 falls between 1 and 4 April, so the inflow is its 200; the
    // 100 and the 300 are dated the 5th.
    EXPECT_DOUBLE_EQ(dash["cash_in_out"]["inflow"].get<double>(), 200.0);
    // One case each of a date in another notation, a month and day without leading zeros, and a
    // period whose start lies after its end.
    for (const char* bad : {"/api/reports/dashboard?from=1-Apr-2026", "/api/reports/daybook?to=2026-4-1",
                            "/api/reports/trial-balance?from=2026-05-01&to=2026-04-01"}) {
        SCOPED_TRACE(bad);
        auto reply = server().get(bad);
        EXPECT_EQ(reply.status, 400u);
        EXPECT_NE(reply.body.find("error"), std::string::npos);
    }
}

// Without ledger_id the reconciliation is for ledger 3. The parameter may stand anywhere in the
// query, but its name must match exactly: bank_ledger_id=12 is ignored and still gives ledger 3.
TEST_F(ReportRoutesTest, BankLedgerQueryTable) {
    Database& db = *db_;
    struct Case {
        const char* query;
        int64_t ledger;
    } cases[] = {
        {"", 3}, {"?ledger_id=12&x=1", 12}, {"?x=1&ledger_id=12", 12}, {"?bank_ledger_id=12", 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.query);
        EXPECT_EQ(server().get(std::string("/api/reports/brs") + c.query).body,
                  json_text(db.get_brs_report(1, c.ledger)));
    }
    // An empty ledger_id is refused rather than replaced by the default of 3, unlike an empty date
    // on the day book. A leading plus sign and zero are refused as well.
    for (const char* bad : {"?ledger_id=abc", "?ledger_id=", "?ledger_id=+12", "?ledger_id=0"}) {
        SCOPED_TRACE(bad);
        EXPECT_EQ(error_of(server().get(std::string("/api/reports/brs") + bad)),
                  "ledger_id must be a positive whole number");
    }
}

// Month 13, a year-first form, letters and an empty value all get the same reply, on the GSTR-1,
// GSTR-3B and export routes alike. An empty period is therefore not read as a missing one, which
// would give the return without a period.
TEST_F(ReportRoutesTest, GstPeriodThatIsNoMonthIsRefused) {
    for (const char* target : {"/api/gst/gstr1?period=132026", "/api/reports/gstr3b?period=2026-04",
                               "/api/export/gst-json?period=abc", "/api/gst/gstr3b?period="}) {
        SCOPED_TRACE(target);
        auto reply = server().get(target);
        EXPECT_EQ(reply.status, 400u);
        EXPECT_EQ(reply.body, R"({"error":"period must be a month written MMYYYY"})");
    }
}

// The export carries the same GSTR-1 data as the report route, but indented and marked as an
// attachment with a fixed file name.
TEST_F(ReportRoutesTest, GstDownload) {
    EXPECT_EQ(server().get("/api/export/gst-json?period=042026").body,
              to_json_pretty(*GstEngine::generate_gstr1(*db_, 1, std::string("042026"))));
    auto reply = server().get("/api/export/gst-json");
    EXPECT_EQ(reply.status, 200u);
    EXPECT_EQ(reply.body, to_json_pretty(*GstEngine::generate_gstr1(*db_, 1)));
    EXPECT_EQ(reply.header("Content-Type"), "application/json");
    EXPECT_EQ(reply.header("Content-Disposition"), "attachment; filename=\"GSTR1_Export.json\"");
    // The report routes send this header with a star, the download does not. Without it a browser
    // keeps the body from scripts of other origins.
    EXPECT_FALSE(reply.has_header("Access-Control-Allow-Origin"));
}

// With the voucher table gone every report read fails: the reports and both
// GST returns answer the read's error; the cash flow and the dashboard,
// which never fail, still answer.
TEST_F(ReportRoutesTest, FailedReads) {
    // Foreign keys are switched off first, because with them on SQLite deletes the rows of a
    // dropped table and can refuse while others refer to them. The entry tables go before the
    // vouchers they belong to.
    db_->with_connection([](sqlite3* conn) {
        sqlite3_exec(conn, "PRAGMA foreign_keys=OFF; DROP TABLE inventory_entries; DROP TABLE voucher_entries;"
                           "DROP TABLE vouchers;",
                     nullptr, nullptr, nullptr);
    });
    for (const char* target :
         {"/api/reports/daybook", "/api/reports/daybook/count", "/api/reports/trial-balance", "/api/reports/pnl",
          "/api/reports/balance-sheet", "/api/reports/outstandings", "/api/reports/ratio-analysis",
          "/api/reports/ageing-analysis", "/api/reports/brs", "/api/gst/gstr1", "/api/gst/gstr3b",
          "/api/export/gst-json"}) {
        SCOPED_TRACE(target);
        auto reply = server().get(target);
        EXPECT_EQ(reply.status, 400u) << reply.body;
        const JsonValue error = json_of(reply);
        // Fatal, so that the next line reads the key only when it is there.
        ASSERT_TRUE(error.contains("error"));
        // This is SQLite's own wording, so the reply must carry the error of the read itself and
        // not one about the query.
        EXPECT_NE(error["error"].get<std::string>().find("no such table"), std::string::npos) << reply.body;
    }
    EXPECT_EQ(server().get("/api/reports/cash-flow").status, 200u);
    EXPECT_EQ(server().get("/api/reports/dashboard").status, 200u);
}

}  // namespace
}  // namespace zelvora
