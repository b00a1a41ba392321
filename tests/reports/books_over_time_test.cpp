// Balances at any date, opening stock held only in the items, year
// rollovers and splits that carry exactly the profit the statements show,
// and orders that never touch the books: each a short sequence of vouchers
// with its figures worked out by hand.
#include <gtest/gtest.h>

#include "books_fixture.h"
#include "models/json.h"
#include "reports/reports.h"

namespace zelvora::testing {
namespace {

Date day(const char* iso) { return *Date::parse_iso(iso); }
ReportPeriod period(const char* from, const char* to) { return ReportPeriod{day(from), day(to)}; }

double row_of(const TrialBalanceReport& tb, const std::string& ledger) {
    for (const auto& r : tb.rows)
        if (r.ledger_name == ledger) return r.debit - r.credit;
    return 0.0;
}

// The sample company: cash 25 000, bank 150 000, stock ledger 45 000,
// capital 220 000.
class Periods : public BooksTest {
protected:
    void SetUp() override {
        BooksTest::SetUp();
        rent_ = add_ledger("Shop Rent", group_id("Indirect Expenses"));
        post("Journal", "J-1", "2026-04-10", std::nullopt, {dr(kCash, 100000), cr(kOwnerCapital, 100000)});
        post("Payment", "PY-1", "2026-05-15", std::nullopt, {dr(rent_, 500), cr(kCash, 500)});
        post("Sales", "S-1", "2026-06-02", std::nullopt, {dr(kCash, 1000), cr(kSales, 1000)});
    }
    int64_t rent_ = 0;
};

// May's reports open with the balances of 1 May, whatever came before.
TEST_F(Periods, AMonthOpensWithTheBalancesOfItsFirstDay) {
    const ReportPeriod may = period("2026-05-01", "2026-05-31");
    auto tb = Reports::get_trial_balance(db(), 1, may);
    ASSERT_TRUE(tb.ok()) << tb.error();
    EXPECT_DOUBLE_EQ(row_of(*tb, "Cash"), 124500);  // 25 000 + 100 000 - 500
    EXPECT_DOUBLE_EQ(row_of(*tb, "Shop Rent"), 500);
    EXPECT_DOUBLE_EQ(row_of(*tb, "Owner Capital A/c"), -320000);
    EXPECT_DOUBLE_EQ(row_of(*tb, "Sales Account (18% GST)"), 0);  // June's sale is not May's
    EXPECT_TRUE(tb->is_balanced);

    CashFlowReport cf = Reports::get_cash_flow(db(), 1, may);
    EXPECT_DOUBLE_EQ(cf.opening_cash_bank, 275000);  // cash 125 000 and bank 150 000 on 1 May
    EXPECT_DOUBLE_EQ(cf.cash_inflow, 0);
    EXPECT_DOUBLE_EQ(cf.cash_outflow, 500);
    EXPECT_DOUBLE_EQ(cf.closing_cash_bank, 274500);

    auto pnl = Reports::get_pnl(db(), 1, may);
    ASSERT_TRUE(pnl.ok()) << pnl.error();
    EXPECT_DOUBLE_EQ(pnl->indirect_expenses, 500);
    EXPECT_DOUBLE_EQ(pnl->sales, 0);
    EXPECT_DOUBLE_EQ(pnl->opening_stock, 45000);
    EXPECT_DOUBLE_EQ(pnl->closing_stock, 45000);
    EXPECT_DOUBLE_EQ(pnl->net_profit, -500);

    // June alone: the sale, and May's rent no more.
    auto june = Reports::get_pnl(db(), 1, period("2026-06-01", "2026-06-30"));
    ASSERT_TRUE(june.ok());
    EXPECT_DOUBLE_EQ(june->sales, 1000);
    EXPECT_DOUBLE_EQ(june->indirect_expenses, 0);
    EXPECT_DOUBLE_EQ(june->net_profit, 1000);

    // The balance sheet at 31 May shows the year's profit up to that day.
    auto bs = Reports::get_balance_sheet(db(), 1, may);
    ASSERT_TRUE(bs.ok()) << bs.error();
    EXPECT_DOUBLE_EQ(bs->profit_and_loss, -500);
    EXPECT_DOUBLE_EQ(bs->capital_account, 320000);
    EXPECT_DOUBLE_EQ(bs->current_assets, 124500 + 150000 + 45000);
    EXPECT_DOUBLE_EQ(bs->difference, 0);

    auto d = Reports::get_dashboard(db(), 1, may, day("2027-01-04"));
    ASSERT_TRUE(d.ok()) << d.error();
    EXPECT_EQ(d->period, "1-May-2026 to 31-May-2026");
    EXPECT_DOUBLE_EQ(d->cash_in_out.outflow, 500);
    EXPECT_DOUBLE_EQ(d->trading_details.net_profit_loss, -500);
    EXPECT_DOUBLE_EQ(d->assets_liabilities.current_assets, bs->current_assets);
}

// After the year is rolled over, a period of the closed year still shows
// the balances it had: the openings are walked back over the new year's
// entries and the closed profit is taken out of the reserves again.
TEST_F(Periods, AClosedYearsPeriodShowsTheSameBalancesAfterTheRollover) {
    post("Receipt", "R-NEXT", "2027-04-05", std::nullopt, {dr(kCash, 700), cr(kOwnerCapital, 700)});
    const ReportPeriod may = period("2026-05-01", "2026-05-31");
    auto before = Reports::get_trial_balance(db(), 1, may);
    auto before_cf = Reports::get_cash_flow(db(), 1, may);
    auto before_pnl = Reports::get_pnl(db(), 1, may);
    auto before_bs = Reports::get_balance_sheet(db(), 1, may);
    ASSERT_TRUE(before.ok() && before_pnl.ok() && before_bs.ok());

    auto rolled = db().rollover_financial_year(1);
    ASSERT_TRUE(rolled.ok()) << rolled.error();
    EXPECT_DOUBLE_EQ((*rolled)["transferred_net_profit"].get<double>(), 500);  // 1 000 sales less 500 rent

    auto after = Reports::get_trial_balance(db(), 1, may);
    ASSERT_TRUE(after.ok()) << after.error();
    auto without_reserves = [](TrialBalanceReport tb) {
        std::erase_if(tb.rows, [](const TrialBalanceRow& r) { return r.ledger_name == "Reserves & Surplus" && r.debit == 0 && r.credit == 0; });
        return to_json(tb);
    };
    EXPECT_EQ(without_reserves(*after), without_reserves(*before));
    EXPECT_EQ(to_json(Reports::get_cash_flow(db(), 1, may)), to_json(before_cf));
    EXPECT_EQ(to_json(*Reports::get_pnl(db(), 1, may)), to_json(*before_pnl));
    EXPECT_EQ(to_json(*Reports::get_balance_sheet(db(), 1, may)), to_json(*before_bs));

    // The new year: its own voucher on the carried openings.
    auto now = Reports::get_trial_balance(db(), 1);
    ASSERT_TRUE(now.ok());
    EXPECT_DOUBLE_EQ(row_of(*now, "Cash"), 125500 + 700);
    EXPECT_DOUBLE_EQ(row_of(*now, "Reserves & Surplus"), -500);
    EXPECT_DOUBLE_EQ(row_of(*now, "Sales Account (18% GST)"), 0);
    EXPECT_TRUE(now->is_balanced);
}

// A company made in the program keeps its stock in the items only (no
// Stock-in-Hand ledger); the same books once more with the stock also in a
// ledger. Through two rollovers the openings balance and each year carries
// exactly the profit its statements show.
class OpeningStock : public BooksTest, public ::testing::WithParamInterface<bool> {
protected:
    void SetUp() override {
        BooksTest::SetUp();
        Company c;
        c.name = "Widget House";
        c.financial_year_from = "2026-04-01";
        c.books_from = "2026-04-01";
        auto id = db().create_company(c);
        ASSERT_TRUE(id.ok()) << id.error();
        co_ = *id;
        sql("UPDATE ledgers SET opening_balance = 1000, is_debit = 0 WHERE company_id = " + std::to_string(co_) +
            " AND name = 'Owner Capital A/c'");
        if (GetParam()) add_ledger("Stock-in-Hand", group_id("Stock-in-Hand", co_), 1000, true, co_);
        int64_t unit = scalar("SELECT id FROM units WHERE company_id = " + std::to_string(co_) + " ORDER BY id LIMIT 1");
        if (unit <= 0) {
            sql("INSERT INTO units (company_id, symbol, formal_name) VALUES (" + std::to_string(co_) + ", 'Nos', 'Numbers')");
            unit = scalar("SELECT id FROM units WHERE company_id = " + std::to_string(co_));
        }
        widget_ = add_item("Widget", 10, 100, unit, co_);
    }
    int64_t ledger(const std::string& name) {
        return scalar("SELECT id FROM ledgers WHERE company_id = " + std::to_string(co_) + " AND name = '" + name + "'");
    }
    void expect_balanced(const char* when, double profit) {
        SCOPED_TRACE(when);
        auto tb = Reports::get_trial_balance(db(), co_);
        ASSERT_TRUE(tb.ok()) << tb.error();
        EXPECT_TRUE(tb->is_balanced);
        for (const auto& r : tb->rows) EXPECT_NE(r.ledger_name, "Diff. in Opening Balances");
        auto pnl = Reports::get_pnl(db(), co_);
        auto bs = Reports::get_balance_sheet(db(), co_);
        ASSERT_TRUE(pnl.ok() && bs.ok());
        EXPECT_DOUBLE_EQ(pnl->net_profit, profit);
        EXPECT_DOUBLE_EQ(bs->profit_and_loss, profit);
        EXPECT_DOUBLE_EQ(bs->difference, 0);
    }
    int64_t co_ = 0, widget_ = 0;
};

TEST_P(OpeningStock, BalancesAndRollsOverTheProfitShown) {
    const bool in_ledger = GetParam();
    auto tb = Reports::get_trial_balance(db(), co_);
    ASSERT_TRUE(tb.ok());
    // The items' 1 000 stands as the opening stock (or in its ledger).
    EXPECT_DOUBLE_EQ(row_of(*tb, in_ledger ? "Stock-in-Hand" : "Opening Stock"), 1000);
    EXPECT_DOUBLE_EQ(row_of(*tb, in_ledger ? "Opening Stock" : "Stock-in-Hand"), 0);
    expect_balanced("opening", 0);

    // Five more at 100; all ten sold for 2 300: five left at 100.
    post("Purchase", "P-1", "2026-05-01", std::nullopt, {dr(ledger("Purchase Account (18% GST)"), 500), cr(ledger("Cash"), 500)},
         {{widget_, 5, 500}}, co_);
    post("Sales", "S-1", "2026-06-01", std::nullopt, {dr(ledger("Cash"), 2300), cr(ledger("Sales Account (18% GST)"), 2300)},
         {{widget_, 10, 2300}}, co_);
    // 2 300 + 500 closing - (1 000 opening + 500 purchases).
    expect_balanced("first year", 1300);
    auto pnl = Reports::get_pnl(db(), co_);
    EXPECT_DOUBLE_EQ(pnl->opening_stock, 1000);
    EXPECT_DOUBLE_EQ(pnl->closing_stock, 500);

    auto first = db().rollover_financial_year(co_);
    ASSERT_TRUE(first.ok()) << first.error();
    EXPECT_DOUBLE_EQ((*first)["transferred_net_profit"].get<double>(), 1300);
    expect_balanced("after the first rollover", 0);
    tb = Reports::get_trial_balance(db(), co_);
    EXPECT_DOUBLE_EQ(row_of(*tb, in_ledger ? "Stock-in-Hand" : "Opening Stock"), 500);
    EXPECT_DOUBLE_EQ(row_of(*tb, "Reserves & Surplus"), -1300);

    // The second year: the five sold for 800.
    post("Sales", "S-2", "2027-06-01", std::nullopt, {dr(ledger("Cash"), 800), cr(ledger("Sales Account (18% GST)"), 800)},
         {{widget_, 5, 800}}, co_);
    expect_balanced("second year", 300);
    auto second = db().rollover_financial_year(co_);
    ASSERT_TRUE(second.ok()) << second.error();
    EXPECT_DOUBLE_EQ((*second)["transferred_net_profit"].get<double>(), 300);
    expect_balanced("after the second rollover", 0);
    tb = Reports::get_trial_balance(db(), co_);
    EXPECT_DOUBLE_EQ(row_of(*tb, "Reserves & Surplus"), -1600);
    EXPECT_DOUBLE_EQ(row_of(*tb, "Cash"), 2600);  // 2 300 - 500 + 800
}

TEST_P(OpeningStock, SplitCarriesTheProfitShownBeforeTheSplitDay) {
    post("Purchase", "P-1", "2026-05-01", std::nullopt, {dr(ledger("Purchase Account (18% GST)"), 500), cr(ledger("Cash"), 500)},
         {{widget_, 5, 500}}, co_);
    post("Sales", "S-1", "2026-06-01", std::nullopt, {dr(ledger("Cash"), 2300), cr(ledger("Sales Account (18% GST)"), 2300)},
         {{widget_, 10, 2300}}, co_);
    auto pnl = Reports::get_pnl(db(), co_, period("2026-04-01", "2026-06-30"));
    ASSERT_TRUE(pnl.ok());
    EXPECT_DOUBLE_EQ(pnl->net_profit, 1300);
    Company c;
    c.name = "Widget House (from July)";
    c.financial_year_from = "2026-07-01";
    c.books_from = "2026-07-01";
    auto split = db().split_company(co_, c, "2026-07-01");
    ASSERT_TRUE(split.ok()) << split.error();
    EXPECT_DOUBLE_EQ((*split)["transferred_net_profit"].get<double>(), 1300);
    const int64_t fresh = (*split)["id"].get<int64_t>();
    auto tb = Reports::get_trial_balance(db(), fresh);
    ASSERT_TRUE(tb.ok()) << tb.error();
    EXPECT_TRUE(tb->is_balanced);
    for (const auto& r : tb->rows) EXPECT_NE(r.ledger_name, "Diff. in Opening Balances");
}

INSTANTIATE_TEST_SUITE_P(Stock, OpeningStock, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "in_a_ledger" : "in_the_items_only"; });

// Orders and memoranda are kept and listed, and change nothing else.
TEST_F(BooksTest, OrdersAndMemorandaNeverTouchTheBooks) {
    post("Sales", "S-1", "2026-05-01", kDhanvek, {dr(kDhanvek, 1000), cr(kSales, 1000)}, {{kRice, 1, 1000}});
    const std::string tb = to_json(*Reports::get_trial_balance(db(), 1));
    const std::string os = to_json(*Reports::get_outstandings(db(), 1));
    const std::string stock = to_json(*Reports::get_stock_summary(db(), 1));
    const std::string pnl = to_json(*Reports::get_pnl(db(), 1));
    const std::string dash = to_json(Reports::get_dashboard(db(), 1));
    auto panel_of = [&] {
        CompanyStats s = *db().get_company_stats(1);
        s.last_voucher_date.reset();  // the newest voucher entered, orders too
        return to_json(s);
    };
    const std::string panel = panel_of();

    post("Sales Order", "SO-1", "2026-05-02", kDhanvek, {dr(kDhanvek, 5000), cr(kSales, 5000)}, {{kRice, 5, 5000}});
    post("Purchase Order", "PO-1", "2026-05-03", kTorvane, {dr(kPurchase, 3000), cr(kTorvane, 3000)},
         {{kTubeLight, 20, 3000}});
    post("Memorandum", "M-1", "2026-05-04", std::nullopt, {dr(kCash, 70), cr(kSales, 70)});

    EXPECT_EQ(to_json(*Reports::get_trial_balance(db(), 1)), tb);
    EXPECT_EQ(to_json(*Reports::get_outstandings(db(), 1)), os);
    EXPECT_EQ(to_json(*Reports::get_stock_summary(db(), 1)), stock);
    EXPECT_EQ(to_json(*Reports::get_pnl(db(), 1)), pnl);
    EXPECT_EQ(to_json(Reports::get_dashboard(db(), 1)), dash);
    EXPECT_EQ(panel_of(), panel);
    // Listed all the same.
    auto listed = Reports::get_day_book_count(db(), 1);
    ASSERT_TRUE(listed.ok());
    EXPECT_EQ(*listed, 4);
}

}  // namespace
}  // namespace zelvora::testing
