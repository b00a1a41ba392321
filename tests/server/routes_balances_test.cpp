// The current-balances route over a real books file: every ledger's balance
// and every item's quantity agree with the trial balance and the stock
// summary, vouchers before the year are left out as there, and a list that
// is no list of ids, or names another company's ledger, is refused.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "models/json.h"
#include "server_fixture.h"
#include "support/closed_year.h"

namespace zelvora {
namespace {

using testing::BooksServerTest;
using testing::error_of;
using testing::json_of;

// Seeds a books file with three vouchers, one of them dated before the financial year, and checks
// that the balances route gives the same figures as the trial balance and the stock summary. SetUp
// reads the ids of the ledgers and items by name over HTTP and keeps them in two maps, from which
// the tests build their queries and find the expected rows. Most expected figures come from the
// other reports, so the routes are held against each other rather than against fixed numbers.
class BalancesRouteTest : public BooksServerTest {
protected:
    void SetUp() override {
        BooksServerTest::SetUp();
        // The maps have to be filled before the vouchers are built. A name the sample books lack
        // makes at() below throw, so the test fails there instead of posting a voucher with a
        // wrong id.
        ids_ = ids_of("/api/ledgers");
        items_ = ids_of("/api/items");
        const int64_t cash = ids_.at("Cash");
        const int64_t party = ids_.at("Dhanvek Stores Delhi");
        const int64_t sales = ids_.at("Sales Account (18% GST)");
        const int64_t rice = items_.at("Basmati Rice Premium 10kg");
        // A receipt in cash, a sale of rice on credit, and one cash receipt
        // dated before the financial year (outside every report).
        post(R"({"voucher_type":"Receipt","voucher_number":"R-1","date":"2026-04-05","total_amount":1234.56,)"
             R"("entries":[{"ledger_id":)" + std::to_string(cash) + R"(,"amount":1234.56,"is_debit":true},)"
             R"({"ledger_id":)" + std::to_string(party) + R"(,"amount":1234.56,"is_debit":false}]})");
        // The two legs of 800 balance. The item line gives its amount outright, as 7 x 114.2857 is
        // 799.9999 and not quite 800.
        post(R"({"voucher_type":"Sales","voucher_number":"S-1","date":"2026-04-06","total_amount":800,)"
             R"("party_ledger_id":)" + std::to_string(party) + R"(,)"
             R"("entries":[{"ledger_id":)" + std::to_string(party) + R"(,"amount":800,"is_debit":true},)"
             R"({"ledger_id":)" + std::to_string(sales) + R"(,"amount":800,"is_debit":false}],)"
             R"("inventory":[{"stock_item_id":)" + std::to_string(rice) +
             R"(,"item_name":"Basmati Rice Premium 10kg","quantity":7,"rate":114.2857,"amount":800}]})");
        // The books refuse a new voucher of a closed year: it is posted as
        // it was back then.
        Voucher old;
        // The second entry sets no is_debit and relies on the default being credit: only then do
        // the two legs of 99 balance.
        old.company_id = 1;
        old.voucher_type = "Receipt";
        old.voucher_number = "R-0";
        old.date = "2025-06-01";
        old.total_amount = 99;
        old.entries.resize(2);
        old.entries[0].ledger_id = cash;
        old.entries[0].amount = 99;
        old.entries[0].is_debit = true;
        old.entries[1].ledger_id = party;
        old.entries[1].amount = 99;
        auto posted = testing::post_in_any_year(*db_, old);
        // After a fatal failure in SetUp, GoogleTest skips the test body, so no test runs on
        // half-seeded books.
        ASSERT_TRUE(posted.ok()) << posted.error();
    }

    std::map<std::string, int64_t> ids_of(const char* path) {
        std::map<std::string, int64_t> out;
        // Keyed by name: if two rows shared a name, the id of the later one would stay.
        for (const auto& row : json_of(server().get(path))) out[row["name"].get<std::string>()] = row["id"].get<int64_t>();
        return out;
    }
    void post(const std::string& body) {
        auto reply = server().post("/api/vouchers", body);
        // ASSERT_EQ leaves only this helper and not SetUp, but the failure is still fatal and
        // keeps the test body from running.
        ASSERT_EQ(reply.status, 200u) << reply.body;
    }
    static std::string joined(const std::map<std::string, int64_t>& ids) {
        std::string out;
        // The ids come in the order of the names, not of the numbers: {"A": 12, "B": 3} gives
        // "12,3". An empty map gives an empty text.
        for (const auto& [name, id] : ids) out += (out.empty() ? "" : ",") + std::to_string(id);
        return out;
    }

    std::map<std::string, int64_t> ids_;
    std::map<std::string, int64_t> items_;
};

TEST_F(BalancesRouteTest, EveryLedgerAndItemAgreesWithTheTrialBalanceAndStockSummary) {
    const JsonValue tb = json_of(server().get("/api/reports/trial-balance"));
    std::map<std::string, double> tb_balance;
    // Debit and credit are folded into one signed figure, the form in which the route gives a
    // balance: a row with debit 0 and credit 800 becomes -800.
    for (const auto& row : tb["rows"])
        tb_balance[row["ledger_name"].get<std::string>()] = row["debit"].get<double>() - row["credit"].get<double>();
    std::map<std::string, double> stock;
    for (const auto& row : json_of(server().get("/api/reports/stock-summary")))
        stock[row["item_name"].get<std::string>()] = row["closing_qty"].get<double>();

    const JsonValue got = json_of(server().get("/api/balances?ledger_ids=" + joined(ids_) + "&item_ids=" +
                                               joined(items_) + "&company_id=1"));
    // The sizes are checked first, because the loop only visits the rows that came back and would
    // not notice a missing one.
    ASSERT_EQ(got["ledgers"].size(), ids_.size());
    for (const auto& row : got["ledgers"]) {
        const std::string name = row["name"].get<std::string>();
        EXPECT_EQ(row["id"].get<int64_t>(), ids_.at(name));
        // A ledger without a row in the trial balance must have a balance of zero. The tolerance
        // takes up the rounding of the subtraction above.
        EXPECT_NEAR(row["balance"].get<double>(), tb_balance.count(name) ? tb_balance[name] : 0.0, 0.001) << name;
    }
    ASSERT_EQ(got["items"].size(), items_.size());
    for (const auto& row : got["items"]) {
        const std::string name = row["name"].get<std::string>();
        EXPECT_DOUBLE_EQ(row["closing_qty"].get<double>(), stock.at(name)) << name;
    }
    // The sale moved the rice, the cash holds its opening and the receipt
    // of the year only.
    const JsonValue one = json_of(server().get("/api/balances?ledger_ids=" + std::to_string(ids_.at("Cash")) +
                                               "&item_ids=" + std::to_string(items_.at("Basmati Rice Premium 10kg"))));
    // 26234.56. Had the receipt of 2025-06-01 been counted, it would be 26333.56.
    EXPECT_DOUBLE_EQ(one["ledgers"][0]["balance"].get<double>(), 25000.0 + 1234.56);
    EXPECT_DOUBLE_EQ(one["items"][0]["closing_qty"].get<double>(), stock.at("Basmati Rice Premium 10kg"));
}

TEST_F(BalancesRouteTest, NothingAskedIsNothingAnswered) {
    const JsonValue got = json_of(server().get("/api/balances"));
    EXPECT_EQ(got, parse_json(R"({"ledgers":[],"items":[]})").value());
    // A parameter with an empty value is the same as no parameter, not a bad list.
    EXPECT_EQ(json_of(server().get("/api/balances?ledger_ids=&item_ids=")), got);
}

TEST_F(BalancesRouteTest, BadListsAndOtherCompaniesAreRefused) {
    // This becomes company 2, which the last cases below ask for.
    ASSERT_EQ(server().post("/api/companies", R"({"name":"Second Co","financial_year_from":"2026-04-01","state":"Kerala","state_code":"32"})").status,
              200u);
    const std::string cash = std::to_string(ids_.at("Cash"));
    std::string many;
    // The ids 1 to 201, one more than the limit allows. The answer must be about their count,
    // whichever of them exist.
    for (int i = 1; i <= 201; ++i) many += (i > 1 ? "," : "") + std::to_string(i);
    // One bad piece refuses the whole list, even after a good id: "1,x" fails at x, and "1," at
    // the empty piece behind the comma. Zero and negative numbers are no ids either. Each message
    // names the parameter or the id at fault.
    struct Case {
        std::string target;
        std::string error;
    } cases[] = {
        {"/api/balances?ledger_ids=1,x", "The ledger_ids must be a comma-separated list of ids"},
        {"/api/balances?ledger_ids=1,", "The ledger_ids must be a comma-separated list of ids"},
        {"/api/balances?item_ids=0", "The item_ids must be a comma-separated list of ids"},
        {"/api/balances?item_ids=-3", "The item_ids must be a comma-separated list of ids"},
        {"/api/balances?ledger_ids=" + many, "The ledger_ids may name at most 200 ids"},
        {"/api/balances?ledger_ids=999999", "Ledger 999999 is not one of this company's ledgers"},
        {"/api/balances?company_id=2&ledger_ids=" + cash, "Ledger " + cash + " is not one of this company's ledgers"},
        {"/api/balances?company_id=2&item_ids=1", "Stock item 1 is not one of this company's stock items"},
    };
    for (const auto& c : cases) EXPECT_EQ(error_of(server().get(c.target)), c.error) << c.target;
}

}  // namespace
}  // namespace zelvora
