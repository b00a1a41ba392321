// Open bills after settlement, and their ages.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <utility>

#include "books_fixture.h"
#include "reports/reports.h"
#include "reports/statements.h"

namespace zelvora::testing {
namespace {

// The arguments of one post call held as data, so that a case can list its vouchers in a table.
// The party belongs to the voucher and may differ from the ledgers in the legs.
struct Posting {
    std::string type;
    std::string number;
    std::string date;
    std::optional<int64_t> party;
    std::vector<Leg> legs;
};

using Bills = std::vector<std::pair<std::string, double>>;  // voucher number, open amount

// One settlement scenario with the result worked out by hand. The name becomes part of the test's
// name, so it must be unique and use only letters, digits and underscores.
struct SettlementCase {
    const char* name;
    // Posted from first to last, so a later entry also has the later id.
    std::vector<Posting> vouchers;
    Bills receivables;  // in report order: newest first
    Bills payables;
    double total_receivable;
    double total_payable;
};

// Joins the books fixture with the case parameter; googletest builds a new fixture object for each
// case.
class Settlement : public BooksTest, public ::testing::WithParamInterface<SettlementCase> {};

TEST_P(Settlement, OpenBillsAfterMatching) {
    const auto& c = GetParam();
    for (const auto& v : c.vouchers) post(v.type, v.number, v.date, v.party, v.legs);
    auto report = Reports::get_outstandings(db(), 1);
    ASSERT_TRUE(report.ok()) << report.error();
    // Reduces bills to number and amount while keeping the report's order, so one comparison
    // checks which bills are open, their order and their amounts. The amounts are compared
    // exactly: 1000 - 999.99 in plain doubles is not 0.01, so the paisa case passes only if the
    // report gives a properly rounded amount.
    auto listed = [](const std::vector<OutstandingBill>& list) {
        Bills out;
        for (const auto& b : list) out.emplace_back(b.voucher_number, b.amount);
        return out;
    };
    EXPECT_EQ(listed(report->receivables), c.receivables);
    EXPECT_EQ(listed(report->payables), c.payables);
    EXPECT_DOUBLE_EQ(report->total_receivable, c.total_receivable);
    EXPECT_DOUBLE_EQ(report->total_payable, c.total_payable);
}

// Builds a balanced sale. Without a party the debit goes to cash and the voucher itself carries no
// party, so it is not the same as a sale whose party is the cash ledger.
const Posting sale(std::string number, std::string date, std::optional<int64_t> party, double amount) {
    return {"Sales", std::move(number), std::move(date), party,
            {dr(party.value_or(kCash), amount), cr(kSales, amount)}};
}

// On-account money goes to the oldest bill: 600 against A (500) and B (700) clears A and leaves B
// at 600. A named bill is served first: 700 against B (300) leaves 400 for A, so A stays open at
// 100. Any credit to a party counts, so the purchase of 400 and the journal of 100 bring S1 from
// 1000 to 500. Bills are listed by date descending but by id ascending within a date, unlike the
// day book. The lambda at the end turns each case's name into its test name.
INSTANTIATE_TEST_SUITE_P(
    Cases, Settlement,
    ::testing::Values(
        SettlementCase{"nothing_posted", {}, {}, {}, 0, 0},
        SettlementCase{"on_account_receipt",
                       {sale("S1", "2026-05-01", kDhanvek, 1000),
                        {"Receipt", "R1", "2026-05-10", kDhanvek, {dr(kCash, 400), cr(kDhanvek, 400, "On Account")}}},
                       {{"S1", 600}}, {}, 600, 0},
        SettlementCase{"against_a_named_bill",
                       {sale("A", "2026-05-01", kDhanvek, 500), sale("B", "2026-05-02", kDhanvek, 700),
                        {"Receipt", "R1", "2026-05-10", kDhanvek, {dr(kCash, 600), cr(kDhanvek, 600, "Agst Ref", "B")}}},
                       {{"B", 100}, {"A", 500}}, {}, 600, 0},
        SettlementCase{"reference_is_trimmed",
                       {sale("INV-7", "2026-05-02", kDhanvek, 1000),
                        {"Receipt", "R1", "2026-05-03", kDhanvek,
                         {dr(kCash, 400), cr(kDhanvek, 400, "Agst Ref", " INV-7 ")}}},
                       {{"INV-7", 600}}, {}, 600, 0},
        SettlementCase{"on_account_settles_the_oldest_bill_first",
                       {sale("A", "2026-05-01", kDhanvek, 500), sale("B", "2026-05-02", kDhanvek, 700),
                        {"Receipt", "R1", "2026-05-10", kDhanvek, {dr(kCash, 600), cr(kDhanvek, 600, "On Account")}}},
                       {{"B", 600}}, {}, 600, 0},
        // What the named bill does not take settles the party's oldest bill.
        SettlementCase{"reference_left_over_settles_the_oldest_bill",
                       {sale("A", "2026-05-01", kDhanvek, 500), sale("B", "2026-05-03", kDhanvek, 300),
                        {"Receipt", "R1", "2026-05-04", kDhanvek, {dr(kCash, 700), cr(kDhanvek, 700, "Agst Ref", "B")}}},
                       {{"A", 100}}, {}, 100, 0},
        // A bill number of another party is not this party's bill.
        SettlementCase{"reference_stays_within_the_party",
                       {sale("INV-9", "2026-05-01", kDhanvek, 500),
                        {"Purchase", "INV-9", "2026-05-02", kTorvane, {dr(kPurchase, 600), cr(kTorvane, 600)}},
                        {"Payment", "P1", "2026-05-04", kTorvane,
                         {dr(kTorvane, 200, "Agst Ref", "INV-9"), cr(kCash, 200)}}},
                       {{"INV-9", 500}}, {{"INV-9", 400}}, 500, 400},
        // A supplier paid more than its bills stands once, on the side of its
        // balance: an advance, not a payable bill and a receivable.
        SettlementCase{"supplier_paid_on_account",
                       {{"Purchase", "P1", "2026-05-01", kTorvane, {dr(kPurchase, 1000), cr(kTorvane, 1000)}},
                        {"Payment", "PY1", "2026-05-02", kTorvane, {dr(kTorvane, 1500, "On Account"), cr(kCash, 1500)}}},
                       {{"On Account", 500}}, {}, 500, 0},
        SettlementCase{"customer_who_is_also_a_supplier",
                       {sale("S1", "2026-05-01", kDhanvek, 1000),
                        {"Purchase", "P1", "2026-05-05", kDhanvek, {dr(kPurchase, 400), cr(kDhanvek, 400)}},
                        {"Journal", "J1", "2026-05-06", std::nullopt, {dr(kCash, 100), cr(kDhanvek, 100)}},
                        {"Purchase", "P2", "2026-05-07", kBrenvik, {dr(kPurchase, 250), cr(kBrenvik, 250)}}},
                       {{"S1", 500}}, {{"P2", 250}}, 500, 250},
        // Cash sales and sales without a party are no one's receivable.
        SettlementCase{"cash_and_partyless_sales",
                       {sale("C1", "2026-05-01", kCash, 1180), sale("N1", "2026-05-01", std::nullopt, 800),
                        sale("N2", "2026-05-02", std::nullopt, 900)},
                       {}, {}, 0, 0},
        SettlementCase{"a_paisa_left_is_open",
                       {sale("S3", "2026-05-03", kBrenvik, 1000),
                        {"Receipt", "R1", "2026-05-04", kBrenvik, {dr(kCash, 999.99), cr(kBrenvik, 999.99)}}},
                       {{"S3", 0.01}}, {}, 0.01, 0},
        SettlementCase{"same_date_bills_in_id_order_after_later_dates",
                       {sale("X", "2026-05-01", kDhanvek, 10), sale("Y", "2026-05-03", kDhanvek, 20),
                        sale("Z", "2026-05-03", kDhanvek, 30)},
                       {{"Y", 20}, {"Z", 30}, {"X", 10}}, {}, 60, 0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(BooksTest, OpeningBalanceIsOnAccountAndSettledFirst) {
    // is_debit = 1 makes the opening an amount the party owes.
    sql("UPDATE ledgers SET opening_balance = 1000, is_debit = 1 WHERE id = " + std::to_string(kDhanvek));
    post("Sales", "S1", "2026-05-01", kDhanvek, {dr(kDhanvek, 500), cr(kSales, 500)});
    // The 1200 clears the opening 1000 first and takes the other 200 off S1, leaving 300 of its
    // 500. Settling S1 first would also leave 300, but on account, so the voucher number checked
    // below is what tells the two apart.
    post("Receipt", "R1", "2026-05-02", kDhanvek, {dr(kCash, 1200), cr(kDhanvek, 1200, "On Account")});
    auto report = Reports::get_outstandings(db(), 1);
    ASSERT_TRUE(report.ok()) << report.error();
    ASSERT_EQ(report->receivables.size(), 1u);
    EXPECT_EQ(report->receivables[0].voucher_number, "S1");
    EXPECT_DOUBLE_EQ(report->receivables[0].amount, 300);
    EXPECT_EQ(report->receivables[0].party_name, "Dhanvek Stores Delhi");
    EXPECT_TRUE(report->payables.empty());
}

TEST_F(BooksTest, PartiesOfSubGroupsHaveBillsOrdersDoNot) {
    // The inner call runs first, which puts the new group two levels below Sundry Debtors; a look
    // at direct children only would miss the shop.
    const int64_t deep = add_group("Retail Debtors", add_group("Local Debtors", group_id("Sundry Debtors")));
    const int64_t shop = add_ledger("Corner Shop", deep);
    post("Sales", "S1", "2026-05-01", shop, {dr(shop, 700), cr(kSales, 700)});
    // An order is not a debt. If it counted, the total would be 5700 instead of 700.
    post("Sales Order", "SO1", "2026-05-01", shop, {dr(shop, 5000), cr(kSales, 5000)});
    auto report = Reports::get_outstandings(db(), 1);
    ASSERT_TRUE(report.ok()) << report.error();
    ASSERT_EQ(report->receivables.size(), 1u);
    EXPECT_EQ(report->receivables[0].party_name, "Corner Shop");
    // The bill shows the ledger's own group, not the top group through which it was found.
    EXPECT_EQ(report->receivables[0].group_name, "Retail Debtors");
    EXPECT_DOUBLE_EQ(report->total_receivable, 700);
}

TEST_F(BooksTest, AgeingCountsCivilDaysToTheDayAsked) {
    struct Case {
        const char* date;
        int64_t age;
        const char* bucket;
    };
    // The day is fixed and passed in, so the ages do not depend on when the test runs.
    const Date as_of = *Date::parse_iso("2026-10-14");
    // The dates sit on both sides of each bucket limit: 30 and 31, 60 and 61, 90 and 91 days. The
    // last one lies after the day asked and counts as age 0, not as a negative age.
    const Case cases[] = {
        {"2026-10-14", 0, "0-30 Days"},   {"2026-09-14", 30, "0-30 Days"},  {"2026-09-13", 31, "31-60 Days"},
        {"2026-08-15", 60, "31-60 Days"}, {"2026-08-14", 61, "61-90 Days"}, {"2026-07-16", 90, "61-90 Days"},
        {"2026-07-15", 91, ">90 Days"},   {"2026-10-20", 0, "0-30 Days"},
    };
    // Expected bucket totals, gathered from the same table while posting. The 0-30 bucket, for
    // example, gets 100 + 200 + 800 = 1100.
    std::map<std::string, double> bucket_sums;
    for (size_t i = 0; i < std::size(cases); ++i) {
        // Each bill has a different amount, and with no receipts posted each stays open in full.
        double amount = 100.0 * static_cast<double>(i + 1);
        post("Sales", "B" + std::to_string(i), cases[i].date, kDhanvek, {dr(kDhanvek, amount), cr(kSales, amount)});
        bucket_sums[cases[i].bucket] += amount;
    }
    // One bill on the payable side, 31 days old, to check that the two sides are aged separately.
    post("Purchase", "P1", "2026-09-13", kTorvane, {dr(kPurchase, 75), cr(kTorvane, 75)});

    auto ageing = Reports::get_ageing_analysis(db(), 1, as_of);
    ASSERT_TRUE(ageing.ok()) << ageing.error();
    ASSERT_EQ(ageing->bill_details.size(), std::size(cases) + 1);
    for (size_t i = 0; i < std::size(cases); ++i) {
        // Found by voucher number, because the report's order is not the order of the table.
        auto it = std::find_if(ageing->bill_details.begin(), ageing->bill_details.end(),
                               [&](const AgeingBillDetail& d) { return d.voucher_number == "B" + std::to_string(i); });
        // Ends the test when the bill is missing, since the lines below dereference the iterator.
        ASSERT_NE(it, ageing->bill_details.end());
        SCOPED_TRACE(cases[i].date);
        EXPECT_EQ(it->age_in_days, cases[i].age);
        EXPECT_EQ(it->bucket, cases[i].bucket);
        EXPECT_EQ(it->bill_type, "Receivable");
    }
    const auto& r = ageing->receivables_ageing;
    EXPECT_DOUBLE_EQ(r.days_0_30, bucket_sums["0-30 Days"]);
    EXPECT_DOUBLE_EQ(r.days_31_60, bucket_sums["31-60 Days"]);
    EXPECT_DOUBLE_EQ(r.days_61_90, bucket_sums["61-90 Days"]);
    EXPECT_DOUBLE_EQ(r.days_over_90, bucket_sums[">90 Days"]);
    EXPECT_DOUBLE_EQ(r.total, 3600);  // 100 + 200 + ... + 800
    // Receivables come before payables in the details, so the single purchase is the last row.
    EXPECT_EQ(ageing->bill_details.back().bill_type, "Payable");
    EXPECT_EQ(ageing->bill_details.back().bucket, "31-60 Days");
    EXPECT_DOUBLE_EQ(ageing->payables_ageing.days_31_60, 75);
    EXPECT_DOUBLE_EQ(ageing->payables_ageing.total, 75);
}

}  // namespace
}  // namespace zelvora::testing
