// Reports of a period: the dashboard's movements, balances and period text,
// the day book and trial balance of a date range, and a period that leaves
// no trace on later reports.
#include <gtest/gtest.h>

#include "books_fixture.h"
#include "reports/reports.h"

namespace zelvora::testing {
namespace {

Date day(const char* iso) { return *Date::parse_iso(iso); }
const Date kToday = day("2027-01-04");

class PeriodTest : public BooksTest {
protected:
    void SetUp() override {
        BooksTest::SetUp();
        post("Sales", "S-APR", "2026-04-10", kDhanvek, {dr(kDhanvek, 1000), cr(kSales, 1000)});
        post("Sales", "S-JUN", "2026-06-10", kDhanvek, {dr(kDhanvek, 2000), cr(kSales, 2000)});
        post("Receipt", "R-JUN", "2026-06-20", kDhanvek, {dr(kCash, 500), cr(kDhanvek, 500, "On Account")});
        post("Sales", "S-SEP", "2026-09-10", kDhanvek, {dr(kDhanvek, 4000), cr(kSales, 4000)});
    }
};

double sum(const std::vector<MonthlyTrendPoint>& points) {
    double total = 0;
    for (const auto& p : points) total += p.amount;
    return total;
}

TEST_F(PeriodTest, DashboardMovementsAreThePeriodsAndBalancesStandAtItsEnd) {
    auto d = Reports::get_dashboard(db(), 1, ReportPeriod{day("2026-06-01"), day("2026-06-30")}, kToday);
    ASSERT_TRUE(d.ok()) << d.error();
    EXPECT_EQ(d->period, "1-Jun-2026 to 30-Jun-2026");
    EXPECT_DOUBLE_EQ(sum(d->sales_trend), 2000);
    EXPECT_EQ(d->sales_trend[2].count, 1);  // Jun-26
    EXPECT_EQ(d->sales_trend[0].count, 0);
    EXPECT_DOUBLE_EQ(d->trading_details.sales_accounts, 2000);
    EXPECT_DOUBLE_EQ(d->cash_in_out.inflow, 500);
    // Receivables at 30 June: April's and June's sales less June's receipt.
    EXPECT_DOUBLE_EQ(d->receivables_payables.total_receivables, 2500);

    // The whole year equals the books without a period.
    auto year = Reports::get_dashboard(db(), 1, ReportPeriod{day("2026-04-01"), day("2027-03-31")}, kToday);
    ASSERT_TRUE(year.ok()) << year.error();
    auto all = Reports::get_dashboard(db(), 1, ReportPeriod{}, kToday);
    ASSERT_TRUE(all.ok()) << all.error();
    EXPECT_EQ(to_json(*year), to_json(*all));
    EXPECT_EQ(year->period, "1-Apr-2026 to 31-Mar-2027");
}

TEST_F(PeriodTest, DayBookAndTrialBalanceOfARangeAndNoTraceAfterwards) {
    auto rows = Reports::get_day_book(db(), 1, ReportPeriod{day("2026-06-01"), std::nullopt}, std::nullopt, -1, 0);
    ASSERT_TRUE(rows.ok()) << rows.error();
    std::vector<std::string> numbers;
    for (const auto& r : *rows) numbers.push_back(r.voucher_number);
    EXPECT_EQ(numbers, (std::vector<std::string>{"S-SEP", "R-JUN", "S-JUN"}));
    auto count = Reports::get_day_book_count(db(), 1, ReportPeriod{std::nullopt, day("2026-06-15")}, std::nullopt);
    ASSERT_TRUE(count.ok()) << count.error();
    EXPECT_EQ(*count, 2);

    // The trial balance of September stands at its end: the year's sales up
    // to 30 September.
    auto tb = Reports::get_trial_balance(db(), 1, ReportPeriod{day("2026-09-01"), day("2026-09-30")});
    ASSERT_TRUE(tb.ok()) << tb.error();
    double sales_credit = 0;
    for (const auto& r : tb->rows)
        if (r.ledger_name == "Sales Account (18% GST)") sales_credit = r.credit;
    EXPECT_DOUBLE_EQ(sales_credit, 7000);
    EXPECT_TRUE(tb->is_balanced);

    // A period leaves nothing behind: the next reports see every voucher.
    auto again = Reports::get_day_book(db(), 1, std::nullopt, -1, 0);
    ASSERT_TRUE(again.ok());
    EXPECT_EQ(again->size(), 4u);
    EXPECT_DOUBLE_EQ(sum(Reports::get_dashboard(db(), 1).sales_trend), 7000);
}

}  // namespace
}  // namespace zelvora::testing
