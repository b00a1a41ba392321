// The company a request names, over real sockets: an id that is no id is
// refused on every route, a write to a company that does not exist is
// refused, and neither ever falls back to company 1; vouchers and bank
// entries of another company are refused. Every refusal leaves the books as
// they were.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "db/sqlite.h"
#include "models/json.h"
#include "server/respond.h"
#include "server_fixture.h"

namespace zelvora {
namespace {

using testing::BooksServerTest;

std::string receipt_body(int64_t company_id, const std::string& number, int64_t dr, int64_t cr, double amount) {
    return R"({"company_id":)" + std::to_string(company_id) + R"(,"voucher_type":"Receipt","voucher_number":")" +
           number + R"(","date":"2026-05-04","entries":[{"ledger_id":)" + std::to_string(dr) + R"(,"amount":)" +
           std::to_string(amount) + R"(,"is_debit":true},{"ledger_id":)" + std::to_string(cr) + R"(,"amount":)" +
           std::to_string(amount) + R"(,"is_debit":false}]})";
}

class CompanyIdTest : public BooksServerTest {
protected:
    void SetUp() override {
        BooksServerTest::SetUp();
        ASSERT_EQ(server().post("/api/companies", R"({"name":"Second Co","financial_year_from":"2026-04-01","state":"Kerala","state_code":"32"})").status,
                  200u);
        // A receipt into each company's bank, so that each has a voucher and
        // a bank entry of its own.
        one_ = post_receipt(1, "R-1", ledger(1, "State Bank of India"), ledger(1, "Cash"));
        two_ = post_receipt(2, "R-2", ledger(2, "Bank Account"), ledger(2, "Cash"));
        one_entry_ = first_entry(one_);
        two_entry_ = first_entry(two_);
    }

    int64_t ledger(int64_t company, const std::string& name) {
        const auto ledgers = db_->get_ledgers(company);
        for (const auto& l : *ledgers)
            if (l.name == name) return l.id;
        ADD_FAILURE() << "no ledger " << name;
        return 0;
    }
    int64_t post_receipt(int64_t company, const std::string& number, int64_t dr, int64_t cr) {
        auto id = db_->create_voucher(*from_json<Voucher>(receipt_body(company, number, dr, cr, 500)));
        EXPECT_TRUE(id.ok()) << id.error();
        return id.ok() ? *id : 0;
    }
    int64_t first_entry(int64_t voucher) { return (*db_->get_voucher_by_id(voucher))->entries.at(0).id.value_or(0); }

    // Everything a refused request could have touched.
    std::string dump() {
        std::string out = to_json(*db_->get_companies());
        for (int64_t c : {1, 2}) {
            out += to_json(*db_->get_vouchers(c, -1));
            out += to_json(*db_->get_ledgers(c));
            out += to_json(*db_->get_godowns(c));
        }
        return out;
    }

    int64_t one_ = 0, two_ = 0, one_entry_ = 0, two_entry_ = 0;
};

// One row per route and company id: the status, and whether the books may
// have changed (only the requests that do name an existing company).
TEST_F(CompanyIdTest, EveryRouteRefusesAnIdThatIsNoIdOrNoCompany) {
    struct Route {
        const char* method;
        std::string path;  // the company id is appended to its query
        std::string body;
        bool write;
    };
    const std::string one = std::to_string(one_);
    const std::vector<Route> routes = {
        {"POST", "/api/company/reset-clean?", "{}", true},
        {"POST", "/api/company/load-sample?", "", true},
        {"POST", "/api/company/rollover-year?", "", true},
        {"POST", "/api/companies/split?", R"({"name":"Split Off","financial_year_from":"2027-04-01"})", true},
        {"DELETE", "/api/vouchers/" + one + "?", "", true},
        {"PUT", "/api/vouchers/" + one + "?", receipt_body(0, "R-1X", 3, 2, 600), true},
        {"POST", "/api/vouchers?", receipt_body(0, "R-9", 3, 2, 100), true},
        {"POST", "/api/ledgers?", R"({"name":"New Ledger","group_id":1})", true},
        {"POST", "/api/godowns?", R"({"name":"New Store"})", true},
        {"POST", "/api/bank/reconcile?", R"({"entry_id":)" + std::to_string(one_entry_) + R"(,"bank_date":"2026-05-06"})",
         true},
        {"POST", "/api/bank/reconcile-batch?",
         R"({"items":[{"entry_id":)" + std::to_string(one_entry_) + R"(,"bank_date":"2026-05-06"}]})", true},
        {"POST", "/api/import/tally-xml?", "<ENVELOPE></ENVELOPE>", true},
        {"GET", "/api/vouchers/" + one + "?", "", false},
        {"GET", "/api/vouchers?", "", false},
        {"GET", "/api/ledgers?", "", false},
        {"GET", "/api/reports/daybook?", "", false},
        {"GET", "/api/reports/trial-balance?", "", false},
        {"GET", "/api/company/stats?", "", false},
        {"GET", "/api/backup/export?", "", false},
        {"GET", "/api/export/tally-xml?", "", false},
        {"GET", "/api/gst/gstr1?", "", false},
    };
    const std::string before = dump();
    for (const char* bad : {"abc", "0", "-1", "2x", "%32", "", "1.0", "1&company_id=1"}) {
        for (const auto& r : routes) {
            const std::string target = r.path + "company_id=" + bad;
            SCOPED_TRACE(std::string(r.method) + " " + target);
            auto reply = server().send(r.method, target, r.body);
            EXPECT_EQ(reply.status, 400u) << reply.body;
            EXPECT_NE(json_of(reply)["error"].get<std::string>().find("company_id"), std::string::npos) << reply.body;
            EXPECT_EQ(dump(), before);
        }
    }
    // A company that does not exist: every write is refused with 404; a read
    // of a list answers empty.
    for (const auto& r : routes) {
        const std::string target = r.path + "company_id=77";
        SCOPED_TRACE(std::string(r.method) + " " + target);
        auto reply = server().send(r.method, target, r.body);
        if (r.write) {
            EXPECT_EQ(reply.status, 404u) << reply.body;
            EXPECT_EQ(json_of(reply)["error"], "Company 77 does not exist");
        }
        EXPECT_EQ(dump(), before);
    }
    for (const char* list : {"/api/vouchers", "/api/ledgers", "/api/reports/daybook"})
        EXPECT_EQ(server().get(std::string(list) + "?company_id=77").body, "[]") << list;
    // The old name of the company routes, which must agree with company_id.
    EXPECT_EQ(json_of(server().get("/api/company?id=2"))["name"], "Second Co");
    EXPECT_EQ(json_of(server().get("/api/company?company_id=2&id=2"))["name"], "Second Co");
    EXPECT_EQ(error_of(server().get("/api/company?company_id=2&id=1")), "company_id and id name different companies");
    EXPECT_EQ(server().post("/api/company/rollover-year?id=77", "").status, 404u);
    EXPECT_EQ(dump(), before);
}

TEST_F(CompanyIdTest, WithoutACompanyIdTheRequestIsForCompanyOne) {
    EXPECT_EQ(server().get("/api/ledgers").body, server().get("/api/ledgers?company_id=1").body);
    EXPECT_EQ(json_of(server().get("/api/vouchers/" + std::to_string(one_)))["voucher_number"], "R-1");
    // Company 2's voucher is no voucher of company 1.
    EXPECT_NE(error_of(server().get("/api/vouchers/" + std::to_string(two_))).find("belongs to another company"),
              std::string::npos);
    auto deleted = server().send("DELETE", "/api/vouchers/" + std::to_string(one_));
    EXPECT_EQ(deleted.status, 200u) << deleted.body;
    EXPECT_TRUE(db_->get_vouchers(1, -1)->empty());
    EXPECT_EQ(db_->get_vouchers(2, -1)->size(), 1u);
}

TEST_F(CompanyIdTest, VouchersAndEntriesOfAnotherCompanyAreRefused) {
    const std::string before = dump();
    const std::string two = "/api/vouchers/" + std::to_string(two_) + "?company_id=1";
    const std::string refusal = "Voucher " + std::to_string(two_) + " belongs to another company than company 1";
    EXPECT_EQ(error_of(server().get(two)), refusal);
    EXPECT_EQ(error_of(server().send("PUT", two, receipt_body(0, "R-2X", 3, 2, 900))), refusal);
    EXPECT_EQ(error_of(server().send("DELETE", two)), refusal);
    // A body naming company 2 does not carry the alteration past the query.
    EXPECT_EQ(error_of(server().send("PUT", two, receipt_body(2, "R-2X", 3, 2, 900))),
              "company_id 2 of the voucher is another company than the company 1 the request names");

    const std::string entry = std::to_string(two_entry_);
    EXPECT_EQ(error_of(server().post("/api/bank/reconcile?company_id=1",
                                     R"({"entry_id":)" + entry + R"(,"bank_date":"2026-05-06"})")),
              "Entry " + entry + " belongs to another company than company 1");
    // One foreign entry in a batch marks nothing, not even the company's own.
    EXPECT_EQ(error_of(server().post("/api/bank/reconcile-batch?company_id=1",
                                     R"({"items":[{"entry_id":)" + std::to_string(one_entry_) +
                                         R"(,"bank_date":"2026-05-06"},{"entry_id":)" + entry +
                                         R"(,"bank_date":"2026-05-06"}]})")),
              "Invalid batch reconciliation payload: items[1]: entry " + entry +
                  " belongs to another company than company 1");
    EXPECT_EQ(dump(), before);

    // Named as its own company's, each goes through.
    auto marked = server().post("/api/bank/reconcile?company_id=2",
                                R"({"entry_id":)" + entry + R"(,"bank_date":"2026-05-06"})");
    EXPECT_EQ(marked.status, 200u) << marked.body;
    auto own = "/api/vouchers/" + std::to_string(two_) + "?company_id=2";
    EXPECT_EQ(json_of(server().get(own))["entries"][0]["bank_date"], "2026-05-06");
    EXPECT_EQ(server().send("DELETE", own).status, 200u);
    EXPECT_EQ(db_->get_vouchers(1, -1)->size(), 1u);
}

// Entries the books refuse to mark make the batch a failure, with what was
// and was not done.
TEST_F(CompanyIdTest, ABatchTheBooksCannotMarkIsA500ThatSaysWhatHappened) {
    db_->with_connection([](sqlite3* conn) {
        sqlite3_exec(conn,
                     "CREATE TRIGGER refuse_marks BEFORE UPDATE OF bank_date ON voucher_entries "
                     "BEGIN SELECT RAISE(ABORT, 'the disk is full'); END;",
                     nullptr, nullptr, nullptr);
    });
    const std::string entry = std::to_string(one_entry_);
    auto reply = server().post("/api/bank/reconcile-batch",
                               R"({"items":[{"entry_id":)" + entry + R"(,"bank_date":"2026-05-06"}]})");
    EXPECT_EQ(reply.status, 500u);
    auto body = json_of(reply);
    EXPECT_EQ(body["success"], false);
    EXPECT_EQ(body["reconciled_count"], 0);
    ASSERT_EQ(body["failed"].size(), 1u) << reply.body;
    EXPECT_EQ(body["failed"][0]["entry_id"], one_entry_);
    EXPECT_NE(body["failed"][0]["error"].get<std::string>().find("the disk is full"), std::string::npos);
}

// Query values other than the company: a value not of its form is refused
// with the parameter's name, before anything is read.
TEST_F(CompanyIdTest, OtherQueryValuesAreCheckedByName) {
    struct Case {
        const char* target;
        const char* error;
    } cases[] = {
        {"/api/reports/trial-balance?from=2026-02-30", "from must be a real date written YYYY-MM-DD"},
        {"/api/reports/daybook?to=31-12-2026", "to must be a real date written YYYY-MM-DD"},
        {"/api/reports/daybook?date=2026/05/06", "date must be a real date written YYYY-MM-DD"},
        {"/api/reports/daybook/count?from=2026-06-01&to=2026-05-01", "The period's from date is after its to date"},
        {"/api/reports/daybook?limit=ten", "limit must be a whole number"},
        {"/api/reports/daybook?offset=1.5", "offset must be a whole number"},
        {"/api/reports/brs?ledger_id=3x", "ledger_id must be a positive whole number"},
        {"/api/reports/brs?ledger_id=0", "ledger_id must be a positive whole number"},
        {"/api/gst/gstr1?period=132026", "period must be a month written MMYYYY"},
        {"/api/reports/gstr3b?period=2026-05", "period must be a month written MMYYYY"},
        {"/api/export/gst-json?period=x", "period must be a month written MMYYYY"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.target);
        EXPECT_EQ(error_of(server().get(c.target)), c.error);
    }
    // Well-formed values pass; names are exact, so "paid" or "valid_from"
    // supply nothing.
    EXPECT_EQ(server().get("/api/reports/daybook?date=2026-05-04&limit=5&offset=0").status, 200u);
    EXPECT_EQ(json_of(server().get("/api/reports/daybook?valid_from=x&paid=1&id=2")).size(), 1u);
    EXPECT_EQ(server().get("/api/gst/gstr1?period=052026").status, 200u);
}

struct Unwritable {};
std::string to_json(const Unwritable&) { throw std::runtime_error("no room for the reply"); }

TEST(Respond, AReplyThatCannotBeWrittenIsA500) {
    const HttpResponse res = respond_json(Unwritable{});
    EXPECT_EQ(res.status, 500u);
    EXPECT_EQ(res.body, R"({"error":"The reply could not be written: no room for the reply"})");
    EXPECT_EQ(res.header("Content-Type"), "application/json");
}

}  // namespace
}  // namespace zelvora
