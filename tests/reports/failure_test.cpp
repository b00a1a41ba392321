// A read that fails fails the report: never a partial list, never a silent
// zero reported as success. The cash flow and the dashboard, which never
// fail, show a failed part as zeros, never as a partial figure.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <functional>

#include "books_fixture.h"
#include "models/json.h"
#include "reports/reports.h"

namespace zelvora::testing {
namespace {

// Interrupts exactly one statement, after a given number of virtual-machine
// steps of the run, wherever that lands: partway through a statement's rows,
// between statements, in a later statement.
struct Tripwire {
    // Handler calls still to let pass before the interruption. A negative value never interrupts,
    // so a default Tripwire only counts.
    long countdown = -1;
    // Handler calls seen so far, counted whether or not one of them interrupts.
    long steps = 0;
};

// SQLite's progress callback: a nonzero return interrupts the running statement. With a countdown
// of 2 the first two calls return 0 and the third returns 1. That call also takes the countdown to
// -1, so later calls pass and the rest of the report runs undisturbed.
int trip(void* arg) {
    auto* t = static_cast<Tripwire*>(arg);
    ++t->steps;
    if (t->countdown < 0) return 0;
    return t->countdown-- == 0 ? 1 : 0;
}

class FailingReads : public BooksTest {
protected:
    void SetUp() override {
        BooksTest::SetUp();
        // The sales ledger sits two groups below Sales Accounts, so a report has to follow the
        // group tree to count it as sales.
        int64_t deep = add_group("Counter Sales", add_group("Retail", group_id("Sales Accounts")));
        int64_t retail = add_ledger("Retail Sales", deep);
        for (int i = 0; i < 12; ++i) {
            std::string n = std::to_string(i);
            // Months run from 04 to 09 and days from 10 to 19, so the fixed digits always make a
            // valid date: i = 0 gives 2026-04-10 and i = 11 gives 2026-09-11.
            std::string date = "2026-0" + std::to_string(4 + i % 6) + "-1" + std::to_string(i % 10);
            // Both sides grow with i, so every voucher balances: 1180 + i against 1000 + i plus
            // 180 of tax.
            post("Sales", "S-" + n, date, kDhanvek, {dr(kDhanvek, 1180 + i), cr(retail, 1000 + i), cr(kIgst, 180)},
                 {{kRice, 1, 1000.0 + i}});
            post("Purchase", "P-" + n, date, kTorvane, {dr(kPurchase, 500), dr(kIgst, 90), cr(kTorvane, 590)},
                 {{kTubeLight, 3, 500}});
            // Each receipt names its own sale and pays 700 of it, so 480 + i stays open and the
            // reports on open bills have rows to read.
            post("Receipt", "R-" + n, date, kDhanvek, {dr(kStateBank, 700), cr(kDhanvek, 700, "Agst Ref", "S-" + n)});
        }
    }

    // Reports read on a connection of the pool; on one thread the pool
    // lends the same one again, so the handler set here is the reports' own.
    void arm(Tripwire* t) {
        db().with_read_connection(
            [&](sqlite3* c) { sqlite3_progress_handler(c, t ? 1 : 0, t ? trip : nullptr, t); });
    }

    // Steps taken by one clean run of `run`.
    long measure(const std::function<void()>& run) {
        Tripwire t;
        arm(&t);
        run();
        arm(nullptr);
        return t.steps;
    }

    // Runs `run` with one interruption at each of about 150 points spread
    // over its whole length; `check` sees every outcome.
    void sweep(const std::function<void()>& run, const std::function<void()>& check) {
        // The clean run gives the length over which the interruptions are spread.
        long total = measure(run);
        // With no steps the loop below would not run, and the test would pass without checking
        // anything.
        ASSERT_GT(total, 0);
        // At least 1, because a run of fewer than 150 steps would otherwise give a stride of 0 and
        // a loop without end. A run of 3000 steps is interrupted at every 20th.
        long stride = std::max(1L, total / 150);
        for (long at = 0; at < total; at += stride) {
            Tripwire t;
            t.countdown = at;
            arm(&t);
            run();
            // Disarmed before the check and before t goes out of scope at the end of this round.
            arm(nullptr);
            SCOPED_TRACE("interrupted after " + std::to_string(at) + " steps");
            check();
            // One bad point is enough; going on could repeat the same failure at every later
            // point. HasFailure looks at the whole test, so a failure from an earlier sweep also
            // ends this one after its first point.
            if (::testing::Test::HasFailure()) return;
        }
    }

    // Compares outcomes as JSON text, so one template serves every report type and covers each
    // field that to_json writes. The clean result is taken first, as the measure of what whole
    // means.
    template <class T>
    void expect_whole_or_error(const std::function<Result<T>()>& report) {
        auto full = report();
        ASSERT_TRUE(full.ok()) << full.error();
        std::string expected = to_json(*full);
        int failures = 0;
        // Empty until the first run; each run then replaces the outcome of the one before.
        std::optional<Result<T>> got;
        sweep([&] { got.emplace(report()); },
              [&] {
                  // An error must be the interruption itself, and a success must equal the clean
                  // report. A shortened list reported as success fits neither.
                  if (!got->ok()) {
                      ++failures;
                      EXPECT_EQ(got->error(), "interrupted");
                  } else {
                      EXPECT_EQ(to_json(**got), expected);
                  }
              });
        // Shows that the interruptions did reach the report: if none took effect, every outcome
        // would be whole and the sweep would prove nothing.
        EXPECT_GT(failures, 0);
    }
};

// The type is spelled out because it can't be deduced from a lambda passed as a std::function.
TEST_F(FailingReads, FinancialStatementsFailWhole) {
    expect_whole_or_error<TrialBalanceReport>([&] { return Reports::get_trial_balance(db(), 1); });
    expect_whole_or_error<PnLReport>([&] { return Reports::get_pnl(db(), 1); });
    expect_whole_or_error<BalanceSheetReport>([&] { return Reports::get_balance_sheet(db(), 1); });
    expect_whole_or_error<RatioAnalysisReport>([&] { return Reports::get_ratio_analysis(db(), 1); });
}

// The fixture posts 36 vouchers, which fit in the day book's default page of 100 and in the audit
// trail's limit of 100, so no row is cut off by paging.
TEST_F(FailingReads, ListingsAndOpenBillsFailWhole) {
    expect_whole_or_error<OutstandingReport>([&] { return Reports::get_outstandings(db(), 1); });
    expect_whole_or_error<AgeingAnalysisReport>([&] { return Reports::get_ageing_analysis(db(), 1); });
    expect_whole_or_error<std::vector<StockSummaryRow>>([&] { return Reports::get_stock_summary(db(), 1); });
    expect_whole_or_error<std::vector<DayBookItem>>([&] { return Reports::get_day_book(db(), 1); });
    expect_whole_or_error<std::vector<AuditTrailRecord>>([&] { return Reports::get_audit_trail(db(), 1, 100); });
}

TEST_F(FailingReads, CashFlowShowsAFailedQueryAsZero) {
    CashFlowReport full = Reports::get_cash_flow(db(), 1);
    // Both figures must differ from zero, or a failed part would look the same as a whole one
    // below.
    ASSERT_NE(full.cash_inflow, 0);
    ASSERT_NE(full.opening_cash_bank, 0);
    CashFlowReport got;
    sweep([&] { got = Reports::get_cash_flow(db(), 1); },
          [&] {
              EXPECT_TRUE(got.opening_cash_bank == full.opening_cash_bank || got.opening_cash_bank == 0);
              // Inflow and outflow are judged as a pair: both whole or both zero.
              bool moved = got.cash_inflow == full.cash_inflow && got.cash_outflow == full.cash_outflow;
              bool zero = got.cash_inflow == 0 && got.cash_outflow == 0;
              EXPECT_TRUE(moved || zero);
              // The derived figures must agree with whatever parts are shown: when the opening is
              // lost, the closing balance equals the net flow alone.
              EXPECT_DOUBLE_EQ(got.net_cash_flow, got.cash_inflow - got.cash_outflow);
              EXPECT_DOUBLE_EQ(got.closing_cash_bank, got.opening_cash_bank + got.net_cash_flow);
          });
}

// The dashboard's figures come from the same reads as the statements, so a
// read that fails fails the whole digest: it is whole, or all zeros, never
// a mix of figures that do not agree.
TEST_F(FailingReads, DashboardIsWholeOrZeros) {
    const Date today = *Date::parse_iso("2027-01-04");
    expect_whole_or_error<DashboardReport>([&] { return Reports::get_dashboard(db(), 1, ReportPeriod{}, today); });
    DashboardReport full = Reports::get_dashboard(db(), 1);
    const std::string whole = to_json(full), zeros = to_json(DashboardReport{});
    DashboardReport got;
    sweep([&] { got = Reports::get_dashboard(db(), 1); },
          [&] {
              const std::string text = to_json(got);
              EXPECT_TRUE(text == whole || text == zeros);
          });
}

// One NULL opening must fail every report that reads ledger openings, with the same message, and
// leave the figures of the others as they were.
TEST_F(FailingReads, AnUnreadableValueFailsTheReportsThatNeedIt) {
    sql("UPDATE ledgers SET opening_balance = NULL WHERE name = 'Cash'");
    const std::string error = "Invalid column type Null at index: 4, name: opening_balance";
    auto tb = Reports::get_trial_balance(db(), 1);
    ASSERT_FALSE(tb.ok());
    EXPECT_EQ(tb.error(), error);
    EXPECT_EQ(Reports::get_balance_sheet(db(), 1).error(), error);
    EXPECT_EQ(Reports::get_ratio_analysis(db(), 1).error(), error);
    // The profit and loss account and the cash movements read no opening
    // but the stock ledgers': one bad opening elsewhere leaves them whole.
    auto pnl = Reports::get_pnl(db(), 1);
    ASSERT_TRUE(pnl.ok()) << pnl.error();
    EXPECT_DOUBLE_EQ(pnl->sales, 12066);  // 1000 + ... + 1011
    CashFlowReport cf = Reports::get_cash_flow(db(), 1);
    EXPECT_DOUBLE_EQ(cf.opening_cash_bank, 150000);  // the bank alone
    // Twelve receipts of 700 into the bank.
    EXPECT_DOUBLE_EQ(cf.cash_inflow, 8400);

    // The dashboard still shows what does not depend on the openings.
    DashboardReport d = Reports::get_dashboard(db(), 1);
    // Sections built from ledger openings go empty or zero, while the sections checked further
    // down keep their figures.
    EXPECT_TRUE(d.top_ledgers.empty());
    EXPECT_TRUE(d.cash_bank_accounts.empty());
    EXPECT_EQ(d.assets_liabilities.current_assets, 0);
    EXPECT_EQ(d.accounting_ratios.current_ratio, 0);
    EXPECT_DOUBLE_EQ(d.trading_details.net_profit_loss, pnl->net_profit);
    EXPECT_DOUBLE_EQ(d.trading_details.sales_accounts, 12066);
    EXPECT_DOUBLE_EQ(d.cash_in_out.inflow, cf.cash_inflow);
    EXPECT_GT(d.receivables_payables.total_receivables, 0);
    EXPECT_EQ(d.inventory_details.total_items_count, 2);
    // April holds the sales with i = 0 and i = 6, since the month is 4 + i % 6.
    EXPECT_EQ(d.sales_trend[0].count, 2);

    // Adds a second unreadable value, this time in the stock: the summary reports its own column,
    // and the dashboard's inventory part, which still counted two items above, drops to zero.
    sql("UPDATE stock_items SET opening_qty = NULL WHERE id = 1");
    auto stock = Reports::get_stock_summary(db(), 1);
    ASSERT_FALSE(stock.ok());
    EXPECT_EQ(stock.error(), "Invalid column type Null at index: 3, name: opening_qty");
    EXPECT_EQ(Reports::get_dashboard(db(), 1).inventory_details.total_items_count, 0);
}

}  // namespace
}  // namespace zelvora::testing
