// The dashboard's own rules: trend months, top ledgers, receivable days and
// a company that does not exist.
#include <gtest/gtest.h>

#include "books_fixture.h"
#include "reports/reports.h"

namespace zelvora::testing {
namespace {

// Keeps the order of the points, so two trends can be compared month by month in one expectation.
std::vector<std::string> labels(const std::vector<MonthlyTrendPoint>& points) {
    std::vector<std::string> out;
    for (const auto& p : points) out.push_back(p.month);
    return out;
}

TEST_F(BooksTest, TrendMonthsAndPeriodFollowTheCompanysYear) {
    // first, tenth and last are checked at indexes 0, 9 and 11 of the trend. The tenth month is
    // January when the year starts in April.
    struct Case {
        const char* year_from;
        const char* first;
        const char* tenth;
        const char* last;
        const char* period;
    };
    // The cases are a year that crosses into the next calendar year, one that stays within its
    // own, and one that crosses a century. In the last, the two-digit label goes from 99 to 00
    // while the period text keeps four digits.
    const Case cases[] = {
        {"2027-04-01", "Apr-27", "Jan-28", "Mar-28", "1-Apr-2027 to 31-Mar-2028"},
        {"2026-01-01", "Jan-26", "Oct-26", "Dec-26", "1-Jan-2026 to 31-Dec-2026"},
        {"2099-04-01", "Apr-99", "Jan-00", "Mar-00", "1-Apr-2099 to 31-Mar-2100"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.year_from);
        // Only the start of the year is stored here; the expected end is twelve months on, less a
        // day. The company row is changed in place, so each pass replaces the year of the pass
        // before.
        sql(std::string("UPDATE companies SET financial_year_from = '") + c.year_from + "' WHERE id = 1");
        DashboardReport d = Reports::get_dashboard(db(), 1);
        auto months = labels(d.sales_trend);
        // This has to stop the test on a wrong size, because indexes 9 and 11 are read next.
        ASSERT_EQ(months.size(), 12u);
        EXPECT_EQ(months[0], c.first);
        EXPECT_EQ(months[9], c.tenth);
        EXPECT_EQ(months[11], c.last);
        EXPECT_EQ(labels(d.purchase_trend), months);
        EXPECT_EQ(d.period, c.period);
    }
    // No year, no period: nothing stands in for it.
    sql("UPDATE companies SET financial_year_from = 'not a date' WHERE id = 1");
    // A start that cannot be read as a date still gives a report, with a blank period and no trend
    // points.
    DashboardReport d = Reports::get_dashboard(db(), 1);
    EXPECT_EQ(d.period, "");
    EXPECT_TRUE(d.sales_trend.empty());
}

// The trends are what the sales and purchase ledgers took, as in the profit
// and loss account; orders are no sales.
TEST_F(BooksTest, TrendsAreTheSalesAndPurchaseLedgersWithoutOrders) {
    sql("UPDATE companies SET financial_year_from = '2027-04-01' WHERE id = 1");
    // Of the 118.30 billed, only the 100.25 on the sales ledger belongs in the trend; the 9.02 and
    // 9.03 of tax do not.
    post("Sales", "S1", "2027-05-03", kDhanvek, {dr(kDhanvek, 118.30), cr(kSales, 100.25), cr(kCgst, 9.02), cr(kSgst, 9.03)});
    post("Sales Order", "SO1", "2027-05-20", kDhanvek, {dr(kDhanvek, 5000), cr(kSales, 5000)});
    // The credit note debits sales, so it lowers the amount yet counts as a voucher: 100.25 - 20 =
    // 80.25 from two vouchers. It lowers what the party owes as well, from 118.30 to 98.30.
    post("Credit Note", "CN1", "2027-05-21", kDhanvek, {dr(kSales, 20), cr(kDhanvek, 20)});
    // Dated on the last day of the year, which must still fall in the twelfth month, at index 11.
    post("Purchase", "P1", "2028-03-31", kTorvane, {dr(kPurchase, 30), cr(kTorvane, 30)});
    post("Purchase Order", "PO1", "2028-03-31", kTorvane, {dr(kPurchase, 3000), cr(kTorvane, 3000)});
    post("Sales", "S-NEXT", "2028-05-03", kDhanvek, {dr(kDhanvek, 999), cr(kSales, 999)});  // the next year

    DashboardReport d = Reports::get_dashboard(db(), 1);
    EXPECT_EQ(d.sales_trend[1].month, "May-27");
    EXPECT_EQ(d.sales_trend[1].count, 2);
    EXPECT_DOUBLE_EQ(d.sales_trend[1].amount, 80.25);
    EXPECT_EQ(d.purchase_trend[11].count, 1);
    EXPECT_DOUBLE_EQ(d.purchase_trend[11].amount, 30);
    EXPECT_DOUBLE_EQ(d.trading_details.sales_accounts, 80.25);
    EXPECT_DOUBLE_EQ(d.trading_details.purchase_accounts, 30);
    // The same figures are read from the profit and loss account, so the two reports cannot drift
    // apart unnoticed.
    auto pnl = Reports::get_pnl(db(), 1);
    ASSERT_TRUE(pnl.ok());
    EXPECT_DOUBLE_EQ(pnl->sales, 80.25);
    EXPECT_DOUBLE_EQ(pnl->purchases, 30);
    // Adding up all twelve months shows that neither the order nor the next year's sale was
    // counted in some other month.
    int64_t sales_count = 0;
    for (const auto& p : d.sales_trend) sales_count += p.count;
    EXPECT_EQ(sales_count, 2);
    // The order moved no balance.
    EXPECT_DOUBLE_EQ(d.receivables_payables.total_receivables, 98.30);
}

TEST_F(BooksTest, AStoredDateWithATimeStillCountsInItsMonth) {
    // Files written by other tools may carry a time after the date; the
    // month is the date's, as SQLite's own date functions read it.
    sql("UPDATE companies SET financial_year_from = '2027-04-01' WHERE id = 1");
    post("Sales", "S1", "2027-06-30", kDhanvek, {dr(kDhanvek, 50), cr(kSales, 50)});
    post("Sales", "S2", "2027-06-12", kDhanvek, {dr(kDhanvek, 70), cr(kSales, 70)});
    // The last day of the month is the telling one: as text, '2027-06-30 23:15:00' sorts after
    // '2027-06-30', so a plain comparison with the month's end would drop this voucher. S2 keeps a
    // bare date, and June must hold both, 50 + 70 = 120.
    sql("UPDATE vouchers SET date = '2027-06-30 23:15:00' WHERE voucher_number = 'S1'");

    DashboardReport d = Reports::get_dashboard(db(), 1);
    ASSERT_EQ(d.sales_trend.size(), 12u);
    EXPECT_EQ(d.sales_trend[2].month, "Jun-27");
    EXPECT_EQ(d.sales_trend[2].count, 2);
    EXPECT_DOUBLE_EQ(d.sales_trend[2].amount, 120);
    EXPECT_DOUBLE_EQ(d.trading_details.sales_accounts, 120);
}

TEST_F(BooksTest, ACompanyWithoutARowGivesZerosAndNoPeriod) {
    // This form of get_dashboard returns the report itself and not a result to test, so an unknown
    // company can only show as empty lists and zeros.
    DashboardReport d = Reports::get_dashboard(db(), 999);
    EXPECT_EQ(d.period, "");
    EXPECT_TRUE(d.sales_trend.empty());
    EXPECT_TRUE(d.cash_bank_accounts.empty());
    EXPECT_TRUE(d.top_ledgers.empty());
    EXPECT_EQ(d.trading_details.net_profit_loss, 0);
    EXPECT_EQ(d.assets_liabilities.current_assets, 0);
    EXPECT_EQ(d.receivables_payables.total_receivables, 0);
    // With nothing to divide by, the ratio must be a plain 0; NaN or infinity would fail this
    // comparison.
    EXPECT_EQ(d.accounting_ratios.current_ratio, 0);
    EXPECT_EQ(d.inventory_details.total_items_count, 0);
}

TEST_F(BooksTest, TopLedgersAreTheEightLargestLeavingOutSuspense) {
    // A company of its own keeps the sample company's balances out of the ranking.
    Company c;
    c.name = "Top Ledger Traders";
    c.financial_year_from = "2026-04-01";
    auto company = db().create_company(c);
    ASSERT_TRUE(company.ok()) << company.error();
    int64_t debtors = group_id("Sundry Debtors", *company);
    // Ten ledgers for eight places, so L07 with 50 and L09 with 20 must drop out. The three at 500
    // are a tie, expected in the order L03, L04, L05.
    const std::pair<const char*, double> balances[] = {
        {"L01", 100}, {"L02", 900}, {"L03", 500}, {"L04", 500}, {"L05", 500},
        {"L06", 800}, {"L07", 50},  {"L08", 700}, {"L09", 20},  {"L10", 600},
    };
    for (const auto& [name, amount] : balances) add_ledger(name, debtors, amount, true, *company);
    // Larger than all, but suspense; the row of the openings' difference
    // is left out too.
    add_ledger("Clearing", group_id("Suspense Account", *company), 5000, false, *company);

    DashboardReport d = Reports::get_dashboard(db(), *company);
    std::vector<std::string> names;
    for (const auto& row : d.top_ledgers) names.push_back(row.name);
    // The debit openings come to 4 670 against the 5 000 credit of Clearing. That leaves a
    // difference of 330, which would stand ahead of L01's 100 if it were ranked.
    EXPECT_EQ(names, (std::vector<std::string>{"L02", "L06", "L08", "L10", "L03", "L04", "L05", "L01"}));
    EXPECT_DOUBLE_EQ(d.top_ledgers[0].balance, 900);
    EXPECT_TRUE(d.top_ledgers[0].is_debit);
}

// Receivable days count the period's own days: from its first day to its
// last, or to today while it runs.
TEST_F(BooksTest, ReceivableDaysFromOpenReceivablesSalesAndThePeriodsDays) {
    // Today's date is passed in, so the result does not hang on the clock. On this day the year
    // from 1 April 2026 has run its full 365 days.
    const Date year_end = *Date::parse_iso("2027-03-31");
    auto none = Reports::get_dashboard(db(), 1, ReportPeriod{}, year_end);
    ASSERT_TRUE(none.ok());
    EXPECT_EQ(none->accounting_ratios.receivable_turnover_days, 0);  // no sales

    post("Sales", "S1", "2026-05-01", kDhanvek, {dr(kDhanvek, 365000), cr(kSales, 365000)});
    // The receipt is "On Account" and names no bill, yet it must still reduce what is open: 365
    // 000 - 328 500 = 36 500.
    post("Receipt", "R1", "2026-05-02", kDhanvek, {dr(kCash, 328500), cr(kDhanvek, 328500, "On Account")});
    auto d = Reports::get_dashboard(db(), 1, ReportPeriod{}, year_end);
    ASSERT_TRUE(d.ok());
    EXPECT_DOUBLE_EQ(d->receivables_payables.total_receivables, 36500);
    EXPECT_DOUBLE_EQ(d->accounting_ratios.receivable_turnover_days, 36.5);  // 36 500 / 365 000 x 365
    EXPECT_DOUBLE_EQ(d->receivables_payables.overdue_receivables, 36500);
    // Three days into the year (1 to 3 April), not the year's 365.
    sql("UPDATE vouchers SET date = '2026-04-01' WHERE company_id = 1");
    // With both vouchers moved to 1 April, open amount and sales keep their ratio of 0.1, so only
    // the number of days changes the result. The sale is two days old on 3 April, and nothing is
    // overdue yet, whereas at the year's end the whole 36 500 was.
    auto early = Reports::get_dashboard(db(), 1, ReportPeriod{}, *Date::parse_iso("2026-04-03"));
    ASSERT_TRUE(early.ok());
    EXPECT_DOUBLE_EQ(early->accounting_ratios.receivable_turnover_days, 0.3);  // 0.1 x 3
    EXPECT_DOUBLE_EQ(early->receivables_payables.overdue_receivables, 0);
}

}  // namespace
}  // namespace zelvora::testing
