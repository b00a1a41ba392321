// Trial balance, profit and loss, balance sheet, ratios and cash flow: the
// rules that the end-to-end scenario does not reach.
#include <gtest/gtest.h>

#include "books_fixture.h"
#include "reports/reports.h"

namespace zelvora::testing {
namespace {

// A company made through the books' own company creation: the default
// chart and ten ledgers, all openings 0.
class NewCompany : public BooksTest {
protected:
    // The base SetUp has to run first, because db() is used right after it. If create_company
    // fails, the ASSERT ends SetUp and googletest skips the test body, so no test goes on with
    // company_ still 0.
    void SetUp() override {
        BooksTest::SetUp();
        Company c;
        c.name = "Blank Books Pvt Ltd";
        c.financial_year_from = "2026-04-01";
        c.books_from = "2026-04-01";
        auto id = db().create_company(c);
        ASSERT_TRUE(id.ok()) << id.error();
        company_ = *id;
    }
    // Looks the id up by name within the company made in SetUp. The company filter matters because
    // the books can hold another company with a ledger of the same name.
    int64_t ledger(const std::string& name) {
        return scalar("SELECT id FROM ledgers WHERE company_id = " + std::to_string(company_) + " AND name = '" +
                      name + "'");
    }
    // Stays 0 until SetUp has created the company. The tests pass it on to the posting, group and
    // report calls, whereas the tests directly on BooksTest report on company 1.
    int64_t company_ = 0;
};

TEST_F(NewCompany, EmptyBooksGiveEmptyBalancedStatements) {
    auto tb = Reports::get_trial_balance(db(), company_);
    ASSERT_TRUE(tb.ok()) << tb.error();
    // The company does have ledgers, but with no opening and no voucher none of them earns a row.
    // The totals are then exactly 0, so plain equality is enough.
    EXPECT_TRUE(tb->rows.empty());
    EXPECT_EQ(tb->total_debit, 0);
    EXPECT_EQ(tb->total_credit, 0);
    EXPECT_TRUE(tb->is_balanced);

    auto ratios = Reports::get_ratio_analysis(db(), company_);
    ASSERT_TRUE(ratios.ok()) << ratios.error();
    // Every guarded ratio falls back to 0: no liabilities, sales, capital
    // or stock.
    EXPECT_EQ(ratios->current_ratio, 0);
    EXPECT_EQ(ratios->quick_ratio, 0);
    EXPECT_EQ(ratios->debt_equity_ratio, 0);
    EXPECT_EQ(ratios->gross_profit_pct, 0);
    EXPECT_EQ(ratios->net_profit_pct, 0);
    EXPECT_EQ(ratios->return_on_capital_employed_pct, 0);
    EXPECT_EQ(ratios->inventory_turnover_ratio, 0);
}

// One voucher as it is entered, before any rounding. The name becomes the suffix of the test name,
// so it must be unique and hold only letters, digits and underscores.
struct BalanceCase {
    const char* name;
    double debit;
    double credit;
    double round_off;  // credit-positive row of the round-off ledger; 0: no row
};

// Building on NewCompany keeps all openings at 0, so the posted voucher is the only thing that can
// move the trial balance.
class PaisaBalance : public NewCompany, public ::testing::WithParamInterface<BalanceCase> {};

// The books accept a voucher whose sides differ by up to 0.05 and store it
// balanced through the round-off ledger, so the trial balance balances to
// the paisa and shows the difference on that ledger.
TEST_P(PaisaBalance, IsBalancedComparesWholePaise) {
    const auto& c = GetParam();
    // The two sides go in unequal on purpose. With 1000.01 debit against 1000.00 credit the
    // round-off row must carry 0.01 in credit; with 336.25 against 336.30 it must carry 0.05 in
    // debit, which reads as -0.05 below.
    post("Journal", "J-1", "2026-05-01", std::nullopt, {dr(ledger("Cash"), c.debit), cr(ledger("Owner Capital A/c"), c.credit)},
         {}, company_);
    auto tb = Reports::get_trial_balance(db(), company_);
    ASSERT_TRUE(tb.ok()) << tb.error();
    EXPECT_TRUE(tb->is_balanced) << tb->total_debit << " against " << tb->total_credit;
    // Starts at 0 so that a missing row passes the cases that expect none. Credit minus debit
    // gives the sign used in BalanceCase.
    double round_off = 0;
    for (const auto& row : tb->rows)
        if (row.ledger_name == "Round Off") round_off = row.credit - row.debit;
    // This comparison allows only a few units in the last place, so the row must hold an amount
    // rounded to the paisa. The raw difference of 98765432.11 and 98765432.10 is off from 0.01 by
    // far more than that.
    EXPECT_DOUBLE_EQ(round_off, c.round_off);
}

// The cases cover both directions at the 0.05 limit. 1000.004 rounds to 1000.00 and so leaves
// nothing to round off, and the large amounts check that one paisa is still told apart at that
// size.
INSTANTIATE_TEST_SUITE_P(Cases, PaisaBalance,
                         ::testing::Values(BalanceCase{"one_paisa_out", 1000.01, 1000.00, 0.01},
                                           BalanceCase{"equal", 1000.00, 1000.00, 0},
                                           BalanceCase{"five_paise_out", 1000.05, 1000.00, 0.05},
                                           BalanceCase{"five_paise_under", 336.25, 336.30, -0.05},
                                           BalanceCase{"under_half_a_paisa", 1000.004, 1000.00, 0},
                                           BalanceCase{"large_one_paisa_out", 98765432.11, 98765432.10, 0.01}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(NewCompany, BankLedgersAtAnyDepthMakeTheCashFlow) {
    int64_t banks = group_id("Bank Accounts", company_);
    // The false marks a credit opening, so this bank ledger starts at -1000. The next one sits a
    // group deeper with 500 in debit, and the third is under a different seeded group with 300 in
    // credit.
    int64_t overdrawn = add_ledger("Overdrawn Current A/c", banks, 1000, false, company_);
    int64_t branch = add_ledger("Branch Savings A/c", add_group("Branch Banks", banks), 500, true, company_);
    int64_t od = add_ledger("Cash Credit Limit", group_id("Bank OD A/c", company_), 300, false, company_);
    // Only the debit side is a bank ledger; the other side is capital. The 200 is therefore all
    // inflow, with no outflow to match it.
    post("Receipt", "R-1", "2026-06-01", std::nullopt, {dr(branch, 200), cr(ledger("Owner Capital A/c"), 200)}, {},
         company_);
    (void)overdrawn;
    (void)od;

    CashFlowReport cf = Reports::get_cash_flow(db(), company_);
    // -1000 + 500 - 300: a bank overdraft is a bank account too.
    EXPECT_DOUBLE_EQ(cf.opening_cash_bank, -800);
    EXPECT_DOUBLE_EQ(cf.cash_inflow, 200);
    EXPECT_DOUBLE_EQ(cf.cash_outflow, 0);
    EXPECT_DOUBLE_EQ(cf.net_cash_flow, 200);
    // Opening plus net flow: -800 + 200 = -600.
    EXPECT_DOUBLE_EQ(cf.closing_cash_bank, -600);

    DashboardReport d = Reports::get_dashboard(db(), company_);
    // Stops the test here if the count is wrong, since the lines below index up to 2. The chart's
    // own Cash ledger, still at 0, is not among the three.
    ASSERT_EQ(d.cash_bank_accounts.size(), 3u);
    EXPECT_EQ(d.cash_bank_accounts[0].name, "Overdrawn Current A/c");
    // The dashboard gives the size of the balance and its side apart: 1000 with is_debit false,
    // where the cash flow counts -1000.
    EXPECT_DOUBLE_EQ(d.cash_bank_accounts[0].balance, 1000);
    EXPECT_FALSE(d.cash_bank_accounts[0].is_debit);
    EXPECT_EQ(d.cash_bank_accounts[1].name, "Branch Savings A/c");
    // Opening 500 plus the receipt of 200.
    EXPECT_DOUBLE_EQ(d.cash_bank_accounts[1].balance, 700);
    EXPECT_EQ(d.cash_bank_accounts[2].name, "Cash Credit Limit");
    EXPECT_EQ(d.cash_bank_accounts[2].group_name, "Bank OD A/c");
    EXPECT_FALSE(d.cash_bank_accounts[2].is_debit);
    EXPECT_DOUBLE_EQ(d.cash_in_out.inflow, cf.cash_inflow);
}

// The difference takes the side that lacks the amount. A debit opening of 500 leaves the credit
// side short, so 500 stands in credit and among current liabilities; a credit opening of 800 puts
// 800 in debit and lifts current assets from 220000 to 220800. Furniture and the loan themselves
// are not current items.
TEST_F(BooksTest, OpeningDifferenceStandsOnTheBalancingSide) {
    struct Case {
        const char* ledger;
        const char* group;
        double opening;
        bool is_debit;
        double diff_debit, diff_credit;
        double current_assets, current_liabilities;
    };
    // Sample openings balance at 220000 each side; one more opening tips them.
    const Case cases[] = {
        {"Office Furniture", "Fixed Assets", 500, true, 0, 500, 220000, 500},
        {"Term Loan", "Secured Loans", 800, false, 800, 0, 220800, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.ledger);
        int64_t id = add_ledger(c.ledger, group_id(c.group), c.opening, c.is_debit);
        auto tb = Reports::get_trial_balance(db(), 1);
        ASSERT_TRUE(tb.ok()) << tb.error();
        // The difference is expected as the last row, after the ordinary ledgers.
        const auto& last = tb->rows.back();
        EXPECT_EQ(last.group_name, "Suspense Account");
        EXPECT_EQ(last.ledger_name, "Diff. in Opening Balances");
        EXPECT_DOUBLE_EQ(last.debit, c.diff_debit);
        EXPECT_DOUBLE_EQ(last.credit, c.diff_credit);
        EXPECT_TRUE(tb->is_balanced);

        auto bs = Reports::get_balance_sheet(db(), 1);
        ASSERT_TRUE(bs.ok()) << bs.error();
        EXPECT_DOUBLE_EQ(bs->current_assets, c.current_assets);
        EXPECT_DOUBLE_EQ(bs->current_liabilities, c.current_liabilities);
        EXPECT_DOUBLE_EQ(bs->difference, 0);
        // Puts the openings back to 220000 on each side for the next case. If the furniture
        // stayed, its 500 debit would offset part of the loan's 800 credit and the difference
        // would be 300.
        sql("DELETE FROM ledgers WHERE id = " + std::to_string(id));
    }
}

// The deposit opens at 600 in debit and is paid back in full, so it nets to 0 and drops out of the
// rows. Its opening still left the credit side 600 short, and without that difference row the
// extra 600 in cash would have no counterpart.
TEST_F(BooksTest, ALedgerThatNetsToNothingHasNoRowButItsOpeningCounts) {
    int64_t deposit = add_ledger("Security Deposit", group_id("Deposits (Asset)"), 600, true);
    post("Receipt", "R-1", "2026-05-01", std::nullopt, {dr(kCash, 600), cr(deposit, 600)});
    auto tb = Reports::get_trial_balance(db(), 1);
    ASSERT_TRUE(tb.ok()) << tb.error();
    for (const auto& row : tb->rows) EXPECT_NE(row.ledger_name, "Security Deposit");
    EXPECT_EQ(tb->rows.back().ledger_name, "Diff. in Opening Balances");
    EXPECT_DOUBLE_EQ(tb->rows.back().credit, 600);
}

// The sales figure is what should be counted: the full 1000 inside the year, 0 outside. It also
// tells whether the customer should be listed.
struct YearCase {
    const char* name;
    const char* date;
    double sales;
};

class YearFilter : public BooksTest, public ::testing::WithParamInterface<YearCase> {};

// A voucher counts within the company's year, both ends included: one of
// next year, entered before the rollover, is not this year's.
TEST_P(YearFilter, VouchersCountFromTheYearStartOn) {
    const auto& c = GetParam();
    post("Sales", "S-1", c.date, kDhanvek, {dr(kDhanvek, 1000), cr(kSales, 1000)});
    auto pnl = Reports::get_pnl(db(), 1);
    ASSERT_TRUE(pnl.ok()) << pnl.error();
    EXPECT_DOUBLE_EQ(pnl->sales, c.sales);
    auto tb = Reports::get_trial_balance(db(), 1);
    ASSERT_TRUE(tb.ok()) << tb.error();
    bool listed = false;
    for (const auto& row : tb->rows) listed |= row.ledger_name == "Dhanvek Stores Delhi";
    // The customer has no balance apart from this voucher, so its row appears only when the
    // voucher counts.
    EXPECT_EQ(listed, c.sales > 0);
    // Holds for all the dates, since a sale on credit touches neither cash nor bank.
    EXPECT_EQ(Reports::get_cash_flow(db(), 1).cash_inflow, 0);
}

INSTANTIATE_TEST_SUITE_P(Cases, YearFilter,
                         ::testing::Values(YearCase{"day_before_the_year", "2026-03-31", 0},
                                           YearCase{"first_day", "2026-04-01", 1000},
                                           YearCase{"last_day", "2027-03-31", 1000},
                                           YearCase{"after_the_year_end", "2027-04-02", 0}),
                         [](const auto& info) { return std::string(info.param.name); });

// A ledger sits under user groups below a seeded group; however deep, it
// must reach its seeded group in both statements, so the balance sheet
// still balances.
struct DepthCase {
    const char* name;
    // Number of user groups between the seeded group and the ledger; 0 puts the ledger directly in
    // the seeded group.
    int debtor_depth;
    int sales_depth;
};

class GroupDepth : public BooksTest, public ::testing::WithParamInterface<DepthCase> {
protected:
    // Each new group becomes the parent of the next. Depth 2 under Sundry Debtors gives "Sundry
    // Debtors level 1", then "Sundry Debtors level 2" inside it, and the ledger goes in the
    // innermost one.
    int64_t ledger_below(const std::string& seeded, int depth, const std::string& ledger) {
        int64_t group = group_id(seeded);
        for (int i = 1; i <= depth; ++i) group = add_group(seeded + " level " + std::to_string(i), group);
        return add_ledger(ledger, group);
    }
};

TEST_P(GroupDepth, SubGroupsAtAnyDepthReachTheirHeading) {
    const auto& c = GetParam();
    int64_t debtor = ledger_below("Sundry Debtors", c.debtor_depth, "Nested Customer");
    int64_t sales = ledger_below("Sales Accounts", c.sales_depth, "Nested Sales");
    post("Sales", "S-1", "2026-05-01", debtor, {dr(debtor, 1000), cr(sales, 1000)});

    auto pnl = Reports::get_pnl(db(), 1);
    ASSERT_TRUE(pnl.ok()) << pnl.error();
    EXPECT_DOUBLE_EQ(pnl->sales, 1000);
    // Opening and closing stock cancel out here, so the whole sale is profit.
    EXPECT_DOUBLE_EQ(pnl->net_profit, 1000);

    auto bs = Reports::get_balance_sheet(db(), 1);
    ASSERT_TRUE(bs.ok()) << bs.error();
    // Cash 25000 + bank 150000 + the customer 1000 + closing stock 45000.
    EXPECT_DOUBLE_EQ(bs->current_assets, 221000);
    // The opening 220000 plus the profit of 1000. A sales ledger that missed its heading would
    // leave this side 1000 short, and a lost debtor would do the same to the assets.
    EXPECT_DOUBLE_EQ(bs->total_liabilities, 221000);
    EXPECT_DOUBLE_EQ(bs->total_assets, 221000);
    EXPECT_DOUBLE_EQ(bs->difference, 0);
}

// Nests each side alone first, so a failure shows which one is lost, then both together and at
// unequal depths.
INSTANTIATE_TEST_SUITE_P(Cases, GroupDepth,
                         ::testing::Values(DepthCase{"debtor_two_levels_down", 2, 0},
                                           DepthCase{"sales_two_levels_down", 0, 2},
                                           DepthCase{"both_two_levels_down", 2, 2},
                                           DepthCase{"debtor_three_levels_down", 3, 1}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(BooksTest, LedgersOutsideTheStatementsShowInTheDifference) {
    // A suspense ledger stands on the side of its balance; a loop in the
    // group tree reaches no role and shows as the difference instead of
    // being hidden (and the loop must not hang).
    int64_t suspense = add_ledger("Unknown Receipts", group_id("Suspense Account"));
    int64_t loop_a = add_group("Loop A", group_id("Sundry Debtors"));
    int64_t loop_b = add_group("Loop B", loop_a);
    // The loop can only be closed once both groups exist. Loop A now has Loop B as its parent and
    // the reverse, so walking up from Looped Customer no longer arrives at Sundry Debtors.
    sql("UPDATE account_groups SET parent_id = " + std::to_string(loop_b) + " WHERE id = " + std::to_string(loop_a));
    int64_t looped = add_ledger("Looped Customer", loop_b);
    post("Receipt", "R-1", "2026-05-01", std::nullopt, {dr(kCash, 250), cr(suspense, 250)});
    post("Journal", "J-1", "2026-05-02", std::nullopt, {dr(looped, 300), cr(kCash, 300)});

    auto bs = Reports::get_balance_sheet(db(), 1);
    ASSERT_TRUE(bs.ok()) << bs.error();
    EXPECT_DOUBLE_EQ(bs->total_liabilities, 220250);  // suspense 250 in credit
    EXPECT_DOUBLE_EQ(bs->total_assets, 219950);       // cash +250 -300
    EXPECT_DOUBLE_EQ(bs->difference, 300);            // the looped ledger
    auto tb = Reports::get_trial_balance(db(), 1);
    ASSERT_TRUE(tb.ok()) << tb.error();
    // The looped ledger's 300 debit still counts here: 219950 + 300 matches the 220250 in credit.
    EXPECT_TRUE(tb->is_balanced);
}

TEST_F(BooksTest, OpeningStockComesFromTheStockLedgersElseTheItems) {
    struct Case {
        const char* name;
        double ledger_opening;
        bool nested;  // the stock ledger under a user group of Stock-in-Hand
        double opening_stock;
    };
    const Case cases[] = {
        {"ledger_balance", 100, false, 100},
        {"ledger_under_a_user_group", 777, true, 777},
        {"half_a_thousandth_is_no_balance", 0.0005, false, 45000},  // items 30000 + 15000
        {"zero", 0, false, 45000},
    };
    int64_t own_group = group_id("Stock-in-Hand");
    int64_t user_group = add_group("Godown Stock", own_group);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Ledger 4 is moved and revalued in place, and both columns are set on each turn, so no
        // case inherits from the one before. std::to_string writes six decimals, which keeps
        // 0.0005 intact.
        sql("UPDATE ledgers SET opening_balance = " + std::to_string(c.ledger_opening) +
            ", group_id = " + std::to_string(c.nested ? user_group : own_group) + " WHERE id = 4");
        auto pnl = Reports::get_pnl(db(), 1);
        ASSERT_TRUE(pnl.ok()) << pnl.error();
        EXPECT_DOUBLE_EQ(pnl->opening_stock, c.opening_stock);
    }
}

TEST_F(BooksTest, NegativeCapitalAndTinySalesFallBackToZero) {
    // All the opening credits come to 220000, so drawing 230000 leaves the capital below zero.
    post("Journal", "J-1", "2026-05-01", std::nullopt, {dr(kOwnerCapital, 230000), cr(kCash, 230000)});
    // A sale of less than a paisa, as an older book may hold it.
    post("Sales", "S-1", "2026-05-02", kDhanvek, {dr(kDhanvek, 1), cr(kSales, 1)});
    // Rewrites both entries of the sale alike, so the voucher still balances. It is posted at 1
    // first and shrunk directly in the table.
    sql("UPDATE voucher_entries SET amount = 0.0005 WHERE voucher_id = (SELECT id FROM vouchers WHERE "
        "voucher_number = 'S-1')");
    auto ratios = Reports::get_ratio_analysis(db(), 1);
    ASSERT_TRUE(ratios.ok()) << ratios.error();
    EXPECT_EQ(ratios->debt_equity_ratio, 0);
    EXPECT_EQ(ratios->return_on_capital_employed_pct, 0);
    // Sales are above zero here, so a guard against exactly 0 would not be enough: 0.0005 of
    // profit on 0.0005 of sales would show as 100 percent.
    EXPECT_EQ(ratios->gross_profit_pct, 0);
    EXPECT_EQ(ratios->net_profit_pct, 0);
}

}  // namespace
}  // namespace zelvora::testing
