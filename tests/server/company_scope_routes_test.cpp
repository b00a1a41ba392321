// Books requests that name a company: the read routes, the master creation,
// the proposed voucher number and the company split answer for the company
// of `company_id` (company 1 when none is named).
#include <gtest/gtest.h>

#include <string>

#include "models/json.h"
#include "server_fixture.h"

namespace zelvora {
namespace {

using testing::BooksServerTest;

// Builds a voucher of any type, not only a journal. Both entries use the same amount, so it
// balances by construction, and total_amount is left out. The texts are inserted unescaped and
// must hold no quote or backslash.
std::string journal(int64_t company_id, const std::string& type, const std::string& number, int64_t dr, int64_t cr,
                    double amount, const std::string& date = "2026-05-01") {
    return R"({"company_id":)" + std::to_string(company_id) + R"(,"voucher_type":")" + type +
           R"(","voucher_number":")" + number + R"(","date":")" + date + R"(","entries":[{"ledger_id":)" +
           std::to_string(dr) + R"(,"amount":)" + std::to_string(amount) + R"(,"is_debit":true},{"ledger_id":)" +
           std::to_string(cr) + R"(,"amount":)" + std::to_string(amount) + R"(,"is_debit":false}]})";
}

// Fails the test without stopping it: the fatal ASSERT macros work only in functions that return
// void. The 0 then goes into the caller's request, so the message added here is the first one to
// look at.
int64_t ledger_id(const JsonValue& ledgers, const std::string& name) {
    for (const auto& l : ledgers)
        if (l["name"] == name) return l["id"].get<int64_t>();
    ADD_FAILURE() << "no ledger " << name;
    return 0;
}

TEST_F(BooksServerTest, ReadAndCreateRoutesServeTheNamedCompany) {
    ASSERT_EQ(server().post("/api/companies", R"({"name":"Second Co","state":"Kerala","state_code":"32","financial_year_from":"2026-04-01"})").status,
              200u);
    auto created = json_of(server().post("/api/ledgers?company_id=2",
                                         R"({"company_id":1,"name":"Kochi Traders","group_id":1})"));
    ASSERT_EQ(created["status"], "created");
    ASSERT_EQ(json_of(server().post("/api/godowns?company_id=2", R"({"name":"Kochi Store"})"))["status"], "created");

    auto second = json_of(server().get("/api/ledgers?company_id=2"));
    auto first = json_of(server().get("/api/ledgers"));
    EXPECT_NE(server().get("/api/ledgers?company_id=2").body.find("Kochi Traders"), std::string::npos);
    EXPECT_EQ(server().get("/api/ledgers").body.find("Kochi Traders"), std::string::npos);
    EXPECT_EQ(json_of(server().get("/api/godowns?company_id=2")).size(), 1u);
    for (const auto& l : second) EXPECT_EQ(l["company_id"], 2);

    // A voucher of company 2 shows in its day book and figures only.
    const int64_t cash2 = ledger_id(second, "Cash"), capital2 = ledger_id(second, "Owner Capital A/c");
    ASSERT_EQ(json_of(server().post("/api/vouchers", journal(2, "Receipt", "R-1", cash2, capital2, 700)))["status"],
              "created");
    EXPECT_EQ(json_of(server().get("/api/reports/daybook?company_id=2")).size(), 1u);
    EXPECT_EQ(json_of(server().get("/api/reports/daybook")).size(), 0u);
    EXPECT_EQ(json_of(server().get("/api/reports/daybook/count?company_id=2"))["total"], 1);
    EXPECT_EQ(json_of(server().get("/api/reports/trial-balance?company_id=2"))["total_debit"], 700.0);
    EXPECT_EQ(json_of(server().get("/api/company/stats?company_id=2"))["cash_in_hand"], 700.0);
    EXPECT_EQ(json_of(server().get("/api/company/stats"))["cash_in_hand"], 25000.0);

    for (const char* path : {"/api/groups", "/api/units", "/api/items", "/api/cost-centres", "/api/reports/pnl",
                             "/api/reports/balance-sheet", "/api/reports/stock-summary", "/api/reports/outstandings",
                             "/api/reports/dashboard", "/api/reports/ratio-analysis", "/api/reports/ageing-analysis",
                             "/api/reports/cash-flow", "/api/audit-trail", "/api/gst/gstr1", "/api/reports/gstr3b"}) {
        SCOPED_TRACE(path);
        auto reply = server().get(std::string(path) + "?company_id=2");
        EXPECT_EQ(reply.status, 200u) << reply.body;
    }
    EXPECT_EQ(json_of(server().get("/api/audit-trail?company_id=2")).size(), 1u);
    EXPECT_TRUE(json_of(server().get("/api/items?company_id=2")).empty());
    // No parameter names company 1; an id that is no id is refused.
    EXPECT_EQ(server().get("/api/ledgers?limit=3").body, server().get("/api/ledgers?company_id=1").body);
    EXPECT_EQ(error_of(server().get("/api/ledgers?company_id=x")), "company_id must be a positive whole number");
}

TEST_F(BooksServerTest, NextVoucherNumberSkipsEveryStoredNumber) {
    // Returns the whole reply, since the checks below also read sequence and taken. The query must
    // arrive already percent-encoded.
    auto next = [&](const std::string& query) { return json_of(server().get("/api/vouchers/next-number?" + query)); };
    EXPECT_EQ(next("voucher_type=Sales&prefix=INV-2026-")["voucher_number"], "INV-2026-0001");

    // A hand-typed number in the way, a tail that is no sequence, another
    // type and another year: only the same type and prefix count.
    for (const char* number : {"INV-2026-0041", "INV-2026-0007", "INV-2026-12A", "INV-2025-0900"})
        ASSERT_EQ(server().post("/api/vouchers", journal(1, "Sales", number, 12, 2, 10)).status, 200u) << number;
    // This number has the Sales prefix and a higher tail. If the type were ignored, the next Sales
    // number would be 0101 instead of 0042.
    ASSERT_EQ(server().post("/api/vouchers", journal(1, "Payment", "INV-2026-0100", 12, 2, 10)).status, 200u);
    // voucher_number asks about one particular number alongside the proposal. 0041 is stored, so
    // taken is true, while the proposal is the highest tail plus one, 41 + 1 = 42, although 0007
    // was stored after 0041.
    auto reply = next("voucher_type=Sales&prefix=INV-2026-&voucher_number=INV-2026-0041");
    EXPECT_EQ(reply["voucher_number"], "INV-2026-0042");
    EXPECT_EQ(reply["sequence"], 42);
    EXPECT_EQ(reply["taken"], true);
    EXPECT_EQ(next("voucher_type=Sales&prefix=INV-2026-&voucher_number=INV-2026-0042")["taken"], false);
    EXPECT_EQ(next("company_id=2&voucher_type=Sales&prefix=INV-2026-")["voucher_number"], "INV-2026-0001");
    EXPECT_EQ(next("voucher_type=Reversing%20Journal&prefix=REVJ-2026-")["voucher_number"], "REVJ-2026-0001");
    // The prefix is free text and needs no year in it.
    EXPECT_EQ(next("voucher_type=Sales&prefix=EXCEL-")["voucher_number"], "EXCEL-0001");
    EXPECT_EQ(error_of(server().get("/api/vouchers/next-number?prefix=INV-")), "voucher_type is required");
}

TEST_F(BooksServerTest, SplitCarriesClosingBalancesIntoTheNewCompany) {
    auto ledgers = json_of(server().get("/api/ledgers"));
    const int64_t debtor = ledger_id(ledgers, "Dhanvek Stores Delhi"), sales = ledger_id(ledgers, "Sales Account (18% GST)");
    const int64_t cash = ledger_id(ledgers, "Cash");
    // These two vouchers give the balances checked later: the debtor owes 4000 - 1500 = 2500, and
    // cash rises from 25000 to 26500.
    ASSERT_EQ(server().post("/api/vouchers", journal(1, "Sales", "INV-1", debtor, sales, 4000)).status, 200u);
    ASSERT_EQ(server().post("/api/vouchers", journal(1, "Receipt", "R-1", cash, debtor, 1500)).status, 200u);
    // From the split date on the books belong to the new company.
    ASSERT_EQ(server().post("/api/vouchers", journal(1, "Receipt", "R-2", cash, debtor, 99, "2027-04-02")).status, 200u);
    // Taken after all three vouchers, including the one past the split date, so that the
    // comparison at the end covers everything the source holds.
    const std::string before = server().get("/api/reports/trial-balance").body;

    auto split = server().post("/api/companies/split?company_id=1",
                               R"({"name":"Varnel FY 2027-28","state":"Delhi","state_code":"07","gstin":"",)"
                               R"("financial_year_from":"2027-04-01","books_from":"2027-04-01"})");
    ASSERT_EQ(split.status, 200u) << split.body;
    auto reply = json_of(split);
    const std::string id = std::to_string(reply["id"].get<int64_t>());
    // The only income before the split date is the sale of 4000 and no expense was posted, so the
    // whole amount is profit.
    EXPECT_EQ(reply["transferred_net_profit"], 4000.0);

    auto tb = json_of(server().get("/api/reports/trial-balance?company_id=" + id));
    EXPECT_EQ(tb["is_balanced"], true);
    // Gives debit minus credit, so a credit balance is negative. A ledger with no row counts as
    // 0.0, which lets the sales check pass whether the closed ledger is listed with zero or left
    // out.
    auto balance_of = [&](const std::string& name) {
        for (const auto& row : tb["rows"])
            if (row["ledger_name"] == name) return row["debit"].get<double>() - row["credit"].get<double>();
        return 0.0;
    };
    EXPECT_EQ(balance_of("Dhanvek Stores Delhi"), 2500.0);
    EXPECT_EQ(balance_of("Cash"), 26500.0);
    EXPECT_EQ(balance_of("Sales Account (18% GST)"), 0.0);
    // The sales ledger starts the new company at zero and its 4000 appears here as a credit, which
    // keeps the new trial balance even. The 99 received after the split date is in neither the
    // debtor nor the cash figure.
    EXPECT_EQ(balance_of("Reserves & Surplus"), -4000.0);
    EXPECT_EQ(balance_of("Stock-in-Hand"), 45000.0);
    auto copied = json_of(server().get("/api/ledgers?company_id=" + id));
    for (const auto& l : copied)
        if (l["name"] == "Dhanvek Stores Delhi") EXPECT_EQ(l["gstin"], "07RIDAZ0000U1V5");
    EXPECT_EQ(json_of(server().get("/api/items?company_id=" + id)).size(), 2u);
    // The source keeps its books.
    EXPECT_EQ(server().get("/api/reports/trial-balance").body, before);

    // A refusal writes nothing.
    auto bad = server().post("/api/companies/split", R"({"name":"Too Early","financial_year_from":"2020-01-01"})");
    EXPECT_EQ(bad.status, 400u);
    // The two companies are the source and the one from the successful split, so the refused
    // request has left no half-made company behind.
    EXPECT_EQ(json_of(server().get("/api/companies")).size(), 2u);
}

}  // namespace
}  // namespace zelvora
