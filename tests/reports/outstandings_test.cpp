// Open bills after settlement, and their ages.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <utility>

#include "books_fixture.h"
#include "models/date.h"
#include "reports/reports.h"
#include "reports/statements.h"

namespace zelvora::testing {
namespace {

struct Posting {
    std::string type;
    std::string number;
    std::string date;
    std::optional<int64_t> party;
    std::vector<Leg> legs;
};

using Bills = std::vector<std::pair<std::string, double>>;  // voucher number, open amount

struct SettlementCase {
    const char* name;
    std::vector<Posting> vouchers;
    Bills receivables;  // in report order: newest first
    Bills payables;
    double total_receivable;
    double total_payable;
};

class Settlement : public BooksTest, public ::testing::WithParamInterface<SettlementCase> {};

TEST_P(Settlement, OpenBillsAfterMatching) {
    const auto& c = GetParam();
    for (const auto& v : c.vouchers) post(v.type, v.number, v.date, v.party, v.legs);
    auto report = Reports::get_outstandings(db(), 1);
    ASSERT_TRUE(report.ok()) << report.error();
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

const Posting sale(std::string number, std::string date, std::optional<int64_t> party, double amount) {
    return {"Sales", std::move(number), std::move(date), party,
            {dr(party.value_or(kCash), amount), cr(kSales, amount)}};
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Settlement,
    ::testing::Values(
        SettlementCase{"nothing_posted", {}, {}, {}, 0, 0},
        SettlementCase{"on_account_receipt",
                       {sale("S1", "2026-05-01", kDhanvek, 1000),
                        {"Receipt", "R1", "2026-05-10", kDhanvek, {dr(kCash, 400), cr(kDhanvek, 400, "On Account")}}},
                       {{"S1", 600}}, {}, 600, 0},
        // The reference is trimmed, the bill number is not.
        SettlementCase{"reference_is_trimmed",
                       {sale("INV-7 ", "2026-05-01", kTorvane, 300), sale("INV-7", "2026-05-02", kDhanvek, 1000),
                        {"Receipt", "R1", "2026-05-03", kDhanvek,
                         {dr(kCash, 400), cr(kDhanvek, 400, "Agst Ref", " INV-7 ")}}},
                       {{"INV-7", 600}, {"INV-7 ", 300}}, {}, 900, 0},
        SettlementCase{"on_account_settles_the_oldest_bill_first",
                       {sale("A", "2026-05-01", kDhanvek, 500), sale("B", "2026-05-02", kDhanvek, 700),
                        {"Receipt", "R1", "2026-05-10", kDhanvek, {dr(kCash, 600), cr(kDhanvek, 600, "On Account")}}},
                       {{"B", 600}}, {}, 600, 0},
        // What a reference leaves over settles the next bill of that number,
        // whatever its party, and never the party's other bills.
        SettlementCase{"reference_left_over_goes_to_the_next_bill_of_that_number",
                       {sale("INV-9", "2026-05-01", kDhanvek, 500),
                        {"Debit Note", "INV-9", "2026-05-02", kTorvane, {dr(kTorvane, 600), cr(kSales, 600)}},
                        sale("INV-10", "2026-05-03", kDhanvek, 300),
                        {"Receipt", "R1", "2026-05-04", kDhanvek,
                         {dr(kCash, 900), cr(kDhanvek, 900, "Agst Ref", "INV-9")}}},
                       // The debit note's party is owed nothing by its bills beyond 200, yet its
                       // ledger holds 600: 400 stands on account; the customer paid 400 more
                       // than its bills, which stands on account on the payable side.
                       {{"INV-10", 300}, {"INV-9", 200}, {"On Account", 400}}, {{"On Account", 400}}, 900, 400},
        SettlementCase{"half_a_paisa_is_settled",
                       {sale("S1", "2026-05-01", kDhanvek, 0.005), sale("S2", "2026-05-02", kTorvane, 0.0051),
                        sale("S3", "2026-05-03", kBrenvik, 1000),
                        {"Receipt", "R1", "2026-05-04", kBrenvik, {dr(kCash, 999.995), cr(kBrenvik, 999.995)}}},
                       // Lines and totals are stored in whole paise: S1 is a bill of 0.01,
                       // and stays open as its ledger shows.
                       {{"S2", 0.01}, {"S1", 0.01}}, {}, 0.02, 0},
        // A bill without a party can only be settled by its reference.
        SettlementCase{"bill_without_party",
                       {sale("S-NP", "2026-05-01", std::nullopt, 800),
                        {"Receipt", "R1", "2026-05-02", std::nullopt, {dr(kStateBank, 300), cr(kCash, 300)}},
                        {"Receipt", "R2", "2026-05-03", kDhanvek,
                         {dr(kCash, 200), cr(kDhanvek, 200, "Agst Ref", "S-NP")}}},
                       // Dhanvek's ledger is 200 in credit with no bill of its own: on account.
                       {{"S-NP", 600}}, {{"On Account", 200}}, 600, 200},
        // Credits of any voucher but a sale settle receivables, a purchase's
        // too; debits of any voucher but a purchase settle payables.
        SettlementCase{"customer_who_is_also_a_supplier",
                       {sale("S1", "2026-05-01", kDhanvek, 1000),
                        {"Purchase", "P1", "2026-05-05", kDhanvek, {dr(kPurchase, 400), cr(kDhanvek, 400)}},
                        {"Journal", "J1", "2026-05-06", std::nullopt, {dr(kCash, 100), cr(kDhanvek, 100)}},
                        {"Purchase", "P2", "2026-05-07", kBrenvik, {dr(kPurchase, 250), cr(kBrenvik, 250)}}},
                       {{"S1", 500}}, {{"P2", 250}}, 500, 250},
        SettlementCase{"same_date_bills_in_id_order_after_later_dates",
                       {sale("X", "2026-05-01", kDhanvek, 10), sale("Y", "2026-05-03", kDhanvek, 20),
                        sale("Z", "2026-05-03", kDhanvek, 30)},
                       {{"Y", 20}, {"Z", 30}, {"X", 10}}, {}, 60, 0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(BooksTest, BillWithoutPartyIsListedUnderPartyAndTheDefaultGroup) {
    post("Sales", "S1", "2026-05-01", std::nullopt, {dr(kCash, 100), cr(kSales, 100)});
    post("Purchase", "P1", "2026-05-01", std::nullopt, {dr(kPurchase, 50), cr(kCash, 50)});
    auto report = Reports::get_outstandings(db(), 1);
    ASSERT_TRUE(report.ok()) << report.error();
    ASSERT_EQ(report->receivables.size(), 1u);
    EXPECT_EQ(report->receivables[0].party_name, "Party");
    EXPECT_EQ(report->receivables[0].group_name, "Sundry Debtors");
    ASSERT_EQ(report->payables.size(), 1u);
    EXPECT_EQ(report->payables[0].group_name, "Sundry Creditors");
    EXPECT_EQ(report->payables[0].bill_type, "Payable");
}

TEST_F(BooksTest, AgeingBucketEdges) {
    struct Case {
        const char* date;
        int64_t age;
        const char* bucket;
    };
    // Ages count against 14 October 2026 with 30-day months and 365-day years.
    const Case cases[] = {
        {"2026-10-14", 0, "0-30 Days"},   {"2026-09-14", 30, "0-30 Days"},  {"2026-09-13", 31, "31-60 Days"},
        {"2026-08-14", 60, "31-60 Days"}, {"2026-08-13", 61, "61-90 Days"}, {"2026-07-14", 90, "61-90 Days"},
        {"2026-07-13", 91, ">90 Days"},   {"2026-10-20", 0, "0-30 Days"},   {"2026/09/01", 0, "0-30 Days"},
        {"2026-03-31", 193, ">90 Days"},  {"2026-04-01", 193, ">90 Days"},
    };
    std::map<std::string, double> bucket_sums;
    for (size_t i = 0; i < std::size(cases); ++i) {
        double amount = 100.0 * static_cast<double>(i + 1);
        const std::string number = "B" + std::to_string(i);
        if (Date::parse_iso(cases[i].date)) {
            post("Sales", number, cases[i].date, kDhanvek, {dr(kDhanvek, amount), cr(kSales, amount)});
        } else {
            // A date that is none, as an older book may hold it.
            post("Sales", number, "2026-10-14", kDhanvek, {dr(kDhanvek, amount), cr(kSales, amount)});
            sql(std::string("UPDATE vouchers SET date = '") + cases[i].date + "' WHERE voucher_number = '" + number +
                "'");
        }
        bucket_sums[cases[i].bucket] += amount;
    }
    post("Purchase", "P1", "2026-09-13", kTorvane, {dr(kPurchase, 75), cr(kTorvane, 75)});
    // The bill dated before the financial year is part of the party's opening.
    sql("UPDATE ledgers SET opening_balance = 1000, is_debit = 1 WHERE id = " + std::to_string(kDhanvek));

    auto ageing = Reports::get_ageing_analysis(db(), 1);
    ASSERT_TRUE(ageing.ok()) << ageing.error();
    ASSERT_EQ(ageing->bill_details.size(), std::size(cases) + 1);
    for (size_t i = 0; i < std::size(cases); ++i) {
        auto it = std::find_if(ageing->bill_details.begin(), ageing->bill_details.end(),
                               [&](const AgeingBillDetail& d) { return d.voucher_number == "B" + std::to_string(i); });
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
    EXPECT_DOUBLE_EQ(r.total, 6600);  // 100 + 200 + ... + 1100
    // Payables follow every receivable.
    EXPECT_EQ(ageing->bill_details.back().bill_type, "Payable");
    EXPECT_EQ(ageing->bill_details.back().bucket, "31-60 Days");
    EXPECT_DOUBLE_EQ(ageing->payables_ageing.days_31_60, 75);
    EXPECT_DOUBLE_EQ(ageing->payables_ageing.total, 75);
}

TEST(DayNumber, ReadsThreeWholeNumbers) {
    using reports_detail::day_number;
    const std::pair<const char*, std::optional<int64_t>> cases[] = {
        {"2026-10-14", 739804},
        {"+2026-+10-14", 739804},
        {"2026-1-1", 739521},
        {"2026-10", std::nullopt},
        {"2026-10-14-1", std::nullopt},
        {"2026-1a-14", std::nullopt},
        {" 2026-10-14", std::nullopt},
        {"2026--14", std::nullopt},
        {"", std::nullopt},
        {"99999999999999999-1-1", std::nullopt},  // beyond 64 bits once multiplied
    };
    for (const auto& [text, expected] : cases) EXPECT_EQ(day_number(text), expected) << text;
}

}  // namespace
}  // namespace zelvora::testing
