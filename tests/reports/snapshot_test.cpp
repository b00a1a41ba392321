// Reports built from other reports read the books in one hold of the lock:
// vouchers posted meanwhile by another thread never make their parts
// disagree.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "books_fixture.h"
#include "reports/reports.h"

namespace zelvora::testing {
namespace {

TEST_F(BooksTest, CompositeReportsNeverMixTwoStatesOfTheBooks) {
    std::atomic<bool> done{false};
    std::thread writer([&] {
        for (int i = 0; i < 150; ++i)
            post("Sales", "S-" + std::to_string(i), "2026-05-" + std::to_string(10 + i % 18), kDhanvek,
                 {dr(kDhanvek, 100), cr(kSales, 100)});
        done = true;
    });
    int checks = 0;
    while (!done || checks < 5) {
        auto bs = Reports::get_balance_sheet(db(), 1);
        ASSERT_TRUE(bs.ok()) << bs.error();
        // Each sale adds to the profit and to the debtors alike.
        EXPECT_DOUBLE_EQ(bs->difference, 0);

        DashboardReport d = Reports::get_dashboard(db(), 1);
        double sales = d.trading_details.sales_accounts;
        EXPECT_DOUBLE_EQ(d.sales_trend[1].amount, sales);          // every sale is in May
        EXPECT_DOUBLE_EQ(d.receivables_payables.total_receivables, sales);  // none paid
        EXPECT_DOUBLE_EQ(d.trading_details.net_profit_loss, sales);
        EXPECT_DOUBLE_EQ(d.assets_liabilities.current_assets, 220000 + sales);
        ++checks;
        if (::testing::Test::HasFailure()) break;
    }
    writer.join();
}

}  // namespace
}  // namespace zelvora::testing
