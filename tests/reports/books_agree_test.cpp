// Sequences a new user goes through whose figures must agree with the
// books' own trial balance: stock carried across year ends, vouchers
// balanced through round-off, masters of one company only, restores.
#include <cmath>

#include "books_fixture.h"
#include "reports/reports.h"

namespace zelvora::testing {
namespace {

const StockSummaryRow* row_of(const std::vector<StockSummaryRow>& rows, const std::string& name) {
    for (const auto& r : rows)
        if (r.item_name == name) return &r;
    return nullptr;
}

// 100 tube lights at 150 and 200 bought for 10 000 make the weighted rate
// 83.333...; the 300 pieces are worth 25 000 however often the year rolls.
TEST_F(BooksTest, StockNeverMovedKeepsItsValueAcrossTwoRollovers) {
    post("Purchase", "P-1", "2026-05-01", kTorvane, {dr(kPurchase, 10000), cr(kTorvane, 10000)},
         {{kTubeLight, 200, 10000}});
    for (int year = 1; year <= 2; ++year) {
        SCOPED_TRACE("rollover " + std::to_string(year));
        auto rolled = db().rollover_financial_year(1);
        ASSERT_TRUE(rolled.ok()) << rolled.error();
        auto items = db().get_stock_items(1);
        ASSERT_TRUE(items.ok());
        for (const auto& item : *items)
            if (item.id == kTubeLight) {
                EXPECT_DOUBLE_EQ(item.opening_qty, 300);
                EXPECT_DOUBLE_EQ(item.opening_val, 25000.0);
            }
        auto summary = Reports::get_stock_summary(db(), 1);
        ASSERT_TRUE(summary.ok());
        const auto* tube = row_of(*summary, "LED Tube Light 20W");
        ASSERT_NE(tube, nullptr);
        EXPECT_DOUBLE_EQ(tube->closing_val, 25000.0);
        auto bs = Reports::get_balance_sheet(db(), 1);
        ASSERT_TRUE(bs.ok());
        EXPECT_DOUBLE_EQ(bs->total_assets, bs->total_liabilities);
    }

    // In the third year 30 pieces that cost 2 500 sell for 3 000: gross
    // profit 500 (sales 3 000 + closing 52 500 - opening 55 000).
    post("Sales", "S-1", "2028-05-01", kDhanvek, {dr(kDhanvek, 3000), cr(kSales, 3000)}, {{kTubeLight, 30, 3000}});
    auto pnl = Reports::get_pnl(db(), 1);
    ASSERT_TRUE(pnl.ok()) << pnl.error();
    EXPECT_DOUBLE_EQ(pnl->opening_stock, 55000.0);
    EXPECT_DOUBLE_EQ(pnl->closing_stock, 52500.0);
    EXPECT_DOUBLE_EQ(pnl->gross_profit, 500.0);
}

TEST_F(BooksTest, VouchersOutByTheAllowanceKeepTheTrialBalanceBalanced) {
    post("Sales", "S-1", "2026-05-01", kDhanvek, {dr(kDhanvek, 336.25), cr(kSales, 336.30)});
    post("Sales", "S-2", "2026-05-02", kDhanvek, {dr(kDhanvek, 1180.05), cr(kSales, 1000), cr(kCgst, 90), cr(kSgst, 90)});
    post("Receipt", "R-1", "2026-05-03", std::nullopt, {dr(kCash, 0.1), dr(kCash, 0.2), cr(kDhanvek, 0.3)});
    auto tb = Reports::get_trial_balance(db(), 1);
    ASSERT_TRUE(tb.ok()) << tb.error();
    EXPECT_TRUE(tb->is_balanced);
    EXPECT_DOUBLE_EQ(tb->total_debit, tb->total_credit);
    // Round Off: 0.05 debit for S-1, 0.05 credit for S-2: nothing left.
    for (const auto& row : tb->rows) EXPECT_NE(row.ledger_name, "Round Off") << row.debit << " " << row.credit;
    auto pnl = Reports::get_pnl(db(), 1);
    ASSERT_TRUE(pnl.ok());
    EXPECT_DOUBLE_EQ(pnl->sales, 1336.30);
    EXPECT_DOUBLE_EQ(pnl->indirect_expenses, 0.0);
}

// A voucher of company 2 posted with company 1's ledgers is refused, so
// company 1's statements never move for it.
TEST_F(BooksTest, AnotherCompanysVoucherNeverMovesTheseStatements) {
    auto second = db().create_company([] {
        Company c;
        c.name = "Second Co";
        c.financial_year_from = "2026-04-01";
        return c;
    }());
    ASSERT_TRUE(second.ok());
    auto before = Reports::get_pnl(db(), 1);
    Voucher v;
    v.company_id = *second;
    v.voucher_type = "Sales";
    v.voucher_number = "X-1";
    v.date = "2026-05-01";
    v.entries = {VoucherEntry{}, VoucherEntry{}};
    v.entries[0].ledger_id = kCash;
    v.entries[0].amount = 5000;
    v.entries[0].is_debit = true;
    v.entries[1].ledger_id = kSales;
    v.entries[1].amount = 5000;
    auto refused = db().create_voucher(v);
    ASSERT_FALSE(refused.ok());
    EXPECT_NE(refused.error().find("belongs to another company"), std::string::npos);
    auto after = Reports::get_pnl(db(), 1);
    ASSERT_TRUE(before.ok() && after.ok());
    EXPECT_EQ(after->sales, before->sales);

    // Entries that reached company 1's ledgers through company 2's vouchers
    // in older books are not counted in company 1's reports.
    post("Sales", "S-1", "2026-05-01", std::nullopt, {dr(kCash, 700), cr(kSales, 700)});
    sql("INSERT INTO vouchers (company_id, voucher_type, voucher_number, date, is_invoice, total_amount) "
        "VALUES (" + std::to_string(*second) + ", 'Journal', 'OLD-1', '2026-05-02', 0, 900);"
        "INSERT INTO voucher_entries (voucher_id, ledger_id, amount, is_debit, bill_ref_type) "
        "SELECT MAX(id), 4, 900, 1, 'New Ref' FROM vouchers;"
        "INSERT INTO voucher_entries (voucher_id, ledger_id, amount, is_debit, bill_ref_type) "
        "SELECT MAX(id), 9, 900, 0, 'New Ref' FROM vouchers;");
    auto pnl = Reports::get_pnl(db(), 1);
    ASSERT_TRUE(pnl.ok());
    EXPECT_DOUBLE_EQ(pnl->sales, 700.0);
    EXPECT_DOUBLE_EQ(pnl->opening_stock, 45000.0);  // the stock ledger's foreign 900 is not counted
    auto tb = Reports::get_trial_balance(db(), 1);
    ASSERT_TRUE(tb.ok());
    EXPECT_TRUE(tb->is_balanced);
}

}  // namespace
}  // namespace zelvora::testing
