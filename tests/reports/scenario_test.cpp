// The sample company with six ordinary vouchers, every report checked
// against figures worked out by hand.
#include <gtest/gtest.h>

#include "books_fixture.h"
#include "reports/reports.h"

namespace zelvora::testing {
namespace {

// Posts one small set of vouchers on top of the fixture's company before each test, then reads the
// books back through Reports and compares the results with fixed figures. The figures depend on
// each other across tests: the bank and cash balances of the trial balance reappear as the closing
// figure of the cash flow and inside the current assets, and the closing stock value feeds the
// profit, the balance sheet, the ratios and the dashboard. Changing an amount, a date or an
// opening balance therefore means working several tests out again.
class SixVouchers : public BooksTest {
protected:
    // The base SetUp comes first because the ledgers and vouchers go into the books it prepares,
    // and the two new ledgers come before the vouchers that use their ids. Each voucher balances,
    // for example 9440 = 8000 + 720 + 720. The dates deliberately do not rise with the posting
    // order, so a report that lists by entry order instead of by date gives a different sequence.
    void SetUp() override {
        BooksTest::SetUp();
        kestrel_ = add_ledger("Kestrel Traders Mumbai", group_id("Sundry Debtors"));
        rent_ = add_ledger("Office Rent", group_id("Indirect Expenses"));
        // Intra-state sale: 10 Box rice at 800, CGST and SGST 9% each.
        post("Sales", "S-001", "2026-08-10", kDhanvek,
             {dr(kDhanvek, 9440), cr(kSales, 8000), cr(kCgst, 720), cr(kSgst, 720)}, {{kRice, 10, 8000}});
        // Inter-state purchase: 40 Pcs tube lights at 120, IGST 18%.
        post("Purchase", "P-001", "2026-07-15", kTorvane,
             {dr(kPurchase, 4800), dr(kIgst, 864), cr(kTorvane, 5664)}, {{kTubeLight, 40, 4800}});
        // Part of the sale received into the bank against its bill.
        post("Receipt", "R-001", "2026-09-20", kDhanvek,
             {dr(kStateBank, 5000), cr(kDhanvek, 5000, "Agst Ref", "S-001")});
        // The purchase paid in full from cash.
        post("Payment", "PY-001", "2026-08-30", kTorvane,
             {dr(kTorvane, 5664, "Agst Ref", "P-001"), cr(kCash, 5664)});
        // Inter-state sale to an unregistered party: 5 Box at 1000, IGST 18%.
        post("Sales", "S-002", "2026-06-05", kestrel_,
             {dr(kestrel_, 5900), cr(kSales, 5000), cr(kIgst, 900)}, {{kRice, 5, 5000}});
        // Rent from the bank, no party.
        post("Payment", "PY-002", "2026-10-01", std::nullopt, {dr(rent_, 12000), cr(kStateBank, 12000)});
    }
    int64_t kestrel_ = 0, rent_ = 0;
};

// Each figure is the opening balance plus the year's entries, netted to one side. The bank opens
// at 150000, gains 5000 and pays 12000, leaving 143000. IGST is debited 864 and credited 900,
// leaving 36 on the credit side. The supplier is credited and debited 5664, so it has no row.
TEST_F(SixVouchers, TrialBalanceListsEveryBalanceInGroupOrder) {
    auto tb = Reports::get_trial_balance(db(), 1);
    ASSERT_TRUE(tb.ok()) << tb.error();
    struct Row {
        const char* group;
        const char* ledger;
        double debit, credit;
    };
    // Natures in text order (Assets, Expenses, Income, Liabilities), then
    // group and ledger names; ledgers that net to zero have no row.
    const std::vector<Row> expected = {
        {"Bank Accounts", "State Bank of India", 143000, 0},
        {"Cash-in-Hand", "Cash", 19336, 0},
        {"Stock-in-Hand", "Stock-in-Hand", 45000, 0},
        {"Sundry Debtors", "Dhanvek Stores Delhi", 4440, 0},
        {"Sundry Debtors", "Kestrel Traders Mumbai", 5900, 0},
        {"Indirect Expenses", "Office Rent", 12000, 0},
        {"Purchase Accounts", "Purchase Account (18% GST)", 4800, 0},
        {"Sales Accounts", "Sales Account (18% GST)", 0, 13000},
        {"Capital Account", "Owner Capital A/c", 0, 220000},
        {"Duties & Taxes", "CGST", 0, 720},
        {"Duties & Taxes", "IGST", 0, 36},
        {"Duties & Taxes", "SGST", 0, 720},
    };
    // This has to be an assert, because the loop below indexes the report's rows by the length of
    // the expected list and a shorter report would be read past its end.
    ASSERT_EQ(tb->rows.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        // Names the ledger in any failure of this round; without it a mismatch would show only the
        // two values.
        SCOPED_TRACE(expected[i].ledger);
        EXPECT_EQ(tb->rows[i].group_name, expected[i].group);
        EXPECT_EQ(tb->rows[i].ledger_name, expected[i].ledger);
        EXPECT_DOUBLE_EQ(tb->rows[i].debit, expected[i].debit);
        EXPECT_DOUBLE_EQ(tb->rows[i].credit, expected[i].credit);
    }
    // The credit side adds up as 13000 + 220000 + 720 + 36 + 720, and the debit side must reach
    // the same sum.
    EXPECT_DOUBLE_EQ(tb->total_debit, 234476);
    EXPECT_DOUBLE_EQ(tb->total_credit, 234476);
    EXPECT_TRUE(tb->is_balanced);
}

// The three reports are checked together because each builds on the one before: the net loss
// enters the balance sheet, and the ratios divide figures from both.
TEST_F(SixVouchers, ProfitAndLossBalanceSheetAndRatios) {
    auto pnl = Reports::get_pnl(db(), 1);
    ASSERT_TRUE(pnl.ok()) << pnl.error();
    // Sales are the taxable values, 8000 + 5000; the GST on them sits in the duty ledgers.
    EXPECT_DOUBLE_EQ(pnl->sales, 13000);
    EXPECT_DOUBLE_EQ(pnl->purchases, 4800);
    EXPECT_DOUBLE_EQ(pnl->opening_stock, 45000);  // the stock ledger's balance
    // Rice 35 left at 600; tube lights 140 at (15000 + 4800) / 140.
    EXPECT_DOUBLE_EQ(pnl->closing_stock, 40800);
    // 13000 sales + 40800 closing stock - 45000 opening stock - 4800 purchases = 4000. The rent of
    // 12000 then turns this into the net loss of 8000.
    EXPECT_DOUBLE_EQ(pnl->gross_profit, 4000);
    EXPECT_DOUBLE_EQ(pnl->indirect_expenses, 12000);
    EXPECT_DOUBLE_EQ(pnl->net_profit, -8000);

    auto bs = Reports::get_balance_sheet(db(), 1);
    ASSERT_TRUE(bs.ok()) << bs.error();
    EXPECT_DOUBLE_EQ(bs->capital_account, 220000);
    EXPECT_DOUBLE_EQ(bs->loans_liability, 0);
    EXPECT_DOUBLE_EQ(bs->current_liabilities, 1476);  // 720 + 720 + 36
    EXPECT_DOUBLE_EQ(bs->profit_and_loss, -8000);
    // A loss stays on this side as a negative amount: 220000 + 0 + 1476 - 8000 = 213476.
    EXPECT_DOUBLE_EQ(bs->total_liabilities, 213476);
    // Cash 19336 + bank 143000 + debtors 10340 + closing stock 40800.
    EXPECT_DOUBLE_EQ(bs->current_assets, 213476);
    EXPECT_DOUBLE_EQ(bs->total_assets, 213476);
    EXPECT_DOUBLE_EQ(bs->difference, 0);

    auto ratios = Reports::get_ratio_analysis(db(), 1);
    ASSERT_TRUE(ratios.ok()) << ratios.error();
    EXPECT_DOUBLE_EQ(ratios->current_ratio, 144.63);  // 213476 / 1476
    // The quick ratio leaves the closing stock out of the current assets: 213476 - 40800 = 172676.
    EXPECT_DOUBLE_EQ(ratios->quick_ratio, 116.99);    // 172676 / 1476
    EXPECT_DOUBLE_EQ(ratios->debt_equity_ratio, 0);
    // Both margins are shares of sales: 4000 / 13000 here and -8000 / 13000 in the next line.
    EXPECT_DOUBLE_EQ(ratios->gross_profit_pct, 30.77);
    EXPECT_DOUBLE_EQ(ratios->net_profit_pct, -61.54);
    EXPECT_DOUBLE_EQ(ratios->working_capital, 212000);
    // The loss is measured against the capital of 220000: -8000 / 220000 is -3.64%. Dividing by
    // the working capital of 212000 would give -3.77 instead.
    EXPECT_DOUBLE_EQ(ratios->return_on_capital_employed_pct, -3.64);
    EXPECT_DOUBLE_EQ(ratios->total_sales, 13000);
    EXPECT_DOUBLE_EQ(ratios->total_purchases, 4800);
    // The divisor 42900 is the mean of the opening stock of 45000 and the closing stock of 40800.
    EXPECT_DOUBLE_EQ(ratios->inventory_turnover_ratio, 0.11);  // 4800 / 42900
}

TEST_F(SixVouchers, CashFlowOfCashAndBank) {
    CashFlowReport cf = Reports::get_cash_flow(db(), 1);
    // Bank 150000 and cash 25000, before any of the vouchers.
    EXPECT_DOUBLE_EQ(cf.opening_cash_bank, 175000);
    EXPECT_DOUBLE_EQ(cf.cash_inflow, 5000);
    // The supplier's 5664 from cash and the rent of 12000 from the bank.
    EXPECT_DOUBLE_EQ(cf.cash_outflow, 17664);
    EXPECT_DOUBLE_EQ(cf.net_cash_flow, -12664);
    // 175000 - 12664, which is also bank 143000 + cash 19336 from the trial balance.
    EXPECT_DOUBLE_EQ(cf.closing_cash_bank, 162336);
}

TEST_F(SixVouchers, ReceivablesAndTheirAges) {
    auto os = Reports::get_outstandings(db(), 1);
    ASSERT_TRUE(os.ok()) << os.error();
    ASSERT_EQ(os->receivables.size(), 2u);
    EXPECT_EQ(os->receivables[0].voucher_number, "S-001");  // newest first
    EXPECT_EQ(os->receivables[0].party_name, "Dhanvek Stores Delhi");
    EXPECT_EQ(os->receivables[0].group_name, "Sundry Debtors");
    // The receipt names S-001, so it reduces that bill alone: 9440 - 5000. S-002 stays open in
    // full with its tax, at 5900.
    EXPECT_DOUBLE_EQ(os->receivables[0].amount, 4440);
    EXPECT_EQ(os->receivables[0].bill_type, "Receivable");
    EXPECT_EQ(os->receivables[1].voucher_number, "S-002");
    EXPECT_DOUBLE_EQ(os->receivables[1].amount, 5900);
    EXPECT_DOUBLE_EQ(os->total_receivable, 10340);
    EXPECT_TRUE(os->payables.empty());  // paid in full against its bill
    EXPECT_DOUBLE_EQ(os->total_payable, 0);

    // Civil days to 14 October: 10 August is 65 days before, 5 June 131.
    auto ageing = Reports::get_ageing_analysis(db(), 1, *Date::parse_iso("2026-10-14"));
    ASSERT_TRUE(ageing.ok()) << ageing.error();
    ASSERT_EQ(ageing->bill_details.size(), 2u);
    EXPECT_EQ(ageing->bill_details[0].age_in_days, 65);
    EXPECT_EQ(ageing->bill_details[0].bucket, "61-90 Days");
    EXPECT_EQ(ageing->bill_details[1].age_in_days, 131);
    EXPECT_EQ(ageing->bill_details[1].bucket, ">90 Days");
    EXPECT_DOUBLE_EQ(ageing->receivables_ageing.days_0_30, 0);
    EXPECT_DOUBLE_EQ(ageing->receivables_ageing.days_61_90, 4440);
    EXPECT_DOUBLE_EQ(ageing->receivables_ageing.days_over_90, 5900);
    EXPECT_DOUBLE_EQ(ageing->receivables_ageing.total, 10340);
    EXPECT_DOUBLE_EQ(ageing->payables_ageing.total, 0);
}

// The two stock rows together must give the closing stock of the profit and loss account: 21000 +
// 19800 = 40800.
TEST_F(SixVouchers, StockSummaryAndDayBook) {
    auto stock = Reports::get_stock_summary(db(), 1);
    ASSERT_TRUE(stock.ok()) << stock.error();
    ASSERT_EQ(stock->size(), 2u);
    const auto& rice = (*stock)[0];
    EXPECT_EQ(rice.item_name, "Basmati Rice Premium 10kg");
    EXPECT_EQ(rice.hsn_sac, "1006");
    EXPECT_EQ(rice.unit, "Box");
    EXPECT_DOUBLE_EQ(rice.opening_qty, 50);
    EXPECT_DOUBLE_EQ(rice.inward_qty, 0);
    // 10 boxes from S-001 and 5 from S-002. With nothing bought, the remaining 35 keep the opening
    // rate of 600, so the sale prices of 800 and 1000 play no part in the closing value.
    EXPECT_DOUBLE_EQ(rice.outward_qty, 15);
    EXPECT_DOUBLE_EQ(rice.closing_qty, 35);
    EXPECT_DOUBLE_EQ(rice.closing_val, 21000);
    const auto& lights = (*stock)[1];
    EXPECT_EQ(lights.unit, "Pcs");
    EXPECT_DOUBLE_EQ(lights.inward_qty, 40);
    EXPECT_DOUBLE_EQ(lights.closing_qty, 140);
    EXPECT_DOUBLE_EQ(lights.closing_val, 19800);

    auto day = Reports::get_day_book(db(), 1);
    ASSERT_TRUE(day.ok()) << day.error();
    std::vector<std::string> numbers;
    for (const auto& item : *day) numbers.push_back(item.voucher_number);
    // Newest date first. The vouchers were posted as S-001, P-001, R-001, PY-001, S-002, PY-002,
    // so this order can come only from the dates.
    EXPECT_EQ(numbers, (std::vector<std::string>{"PY-002", "R-001", "PY-001", "S-001", "P-001", "S-002"}));
    // The rent voucher was posted without a party, so the report shows this fixed text in place of
    // a ledger name.
    EXPECT_EQ((*day)[0].party_name, "Multiple / Cash");
    EXPECT_DOUBLE_EQ((*day)[0].amount, 12000);
    EXPECT_EQ((*day)[3].party_name, "Dhanvek Stores Delhi");
}

TEST_F(SixVouchers, DashboardDigest) {
    // Seen on the year's last day, so the ratios count the whole year.
    auto digest = Reports::get_dashboard(db(), 1, ReportPeriod{}, *Date::parse_iso("2027-03-31"));
    ASSERT_TRUE(digest.ok()) << digest.error();
    const DashboardReport& d = *digest;
    EXPECT_EQ(d.period, "1-Apr-2026 to 31-Mar-2027");
    // The trends are indexed by month of the financial year, so 0 is April, 2 is June and 9 is
    // January of the next calendar year. Months without vouchers keep their place, and these
    // asserts protect the indexing below.
    ASSERT_EQ(d.sales_trend.size(), 12u);
    ASSERT_EQ(d.purchase_trend.size(), 12u);
    EXPECT_EQ(d.sales_trend[0].month, "Apr-26");
    EXPECT_EQ(d.sales_trend[2].month, "Jun-26");
    EXPECT_EQ(d.sales_trend[2].count, 1);
    // The taxable values, as the sales and purchase accounts hold them.
    EXPECT_DOUBLE_EQ(d.sales_trend[2].amount, 5000);
    EXPECT_EQ(d.sales_trend[4].count, 1);
    EXPECT_DOUBLE_EQ(d.sales_trend[4].amount, 8000);
    EXPECT_EQ(d.purchase_trend[3].month, "Jul-26");
    EXPECT_DOUBLE_EQ(d.purchase_trend[3].amount, 4800);
    EXPECT_EQ(d.sales_trend[9].month, "Jan-27");

    EXPECT_DOUBLE_EQ(d.cash_in_out.net_flow, -12664);
    EXPECT_DOUBLE_EQ(d.cash_in_out.inflow, 5000);
    EXPECT_DOUBLE_EQ(d.cash_in_out.outflow, 17664);
    EXPECT_DOUBLE_EQ(d.trading_details.gross_profit_loss, 4000);
    EXPECT_DOUBLE_EQ(d.trading_details.net_profit_loss, -8000);
    EXPECT_DOUBLE_EQ(d.trading_details.sales_accounts, 13000);
    EXPECT_DOUBLE_EQ(d.trading_details.purchase_accounts, 4800);
    EXPECT_DOUBLE_EQ(d.assets_liabilities.current_assets, 213476);
    EXPECT_DOUBLE_EQ(d.assets_liabilities.current_liabilities, 1476);
    EXPECT_DOUBLE_EQ(d.assets_liabilities.working_capital, 212000);
    EXPECT_DOUBLE_EQ(d.receivables_payables.total_receivables, 10340);
    // On 31 March 2027 the open bills are 233 and 299 days old, so both count as overdue.
    EXPECT_DOUBLE_EQ(d.receivables_payables.overdue_receivables, 10340);
    EXPECT_DOUBLE_EQ(d.receivables_payables.total_payables, 0);

    ASSERT_EQ(d.cash_bank_accounts.size(), 2u);
    EXPECT_EQ(d.cash_bank_accounts[0].name, "State Bank of India");
    EXPECT_DOUBLE_EQ(d.cash_bank_accounts[0].balance, 143000);
    EXPECT_TRUE(d.cash_bank_accounts[0].is_debit);
    EXPECT_EQ(d.cash_bank_accounts[1].name, "Cash");

    std::vector<std::string> top;
    for (const auto& row : d.top_ledgers) top.push_back(row.name);
    // Ranked by size whichever side the balance is on, which is why a credit balance leads. The
    // list ends at eight rows: the next balance, the customer's 4440, is left out.
    EXPECT_EQ(top, (std::vector<std::string>{"Owner Capital A/c", "State Bank of India", "Stock-in-Hand", "Cash",
                                             "Sales Account (18% GST)", "Office Rent", "Kestrel Traders Mumbai",
                                             "Purchase Account (18% GST)"}));
    EXPECT_FALSE(d.top_ledgers[0].is_debit);

    EXPECT_DOUBLE_EQ(d.accounting_ratios.current_ratio, 144.63);
    EXPECT_DOUBLE_EQ(d.accounting_ratios.quick_ratio, 116.99);
    EXPECT_DOUBLE_EQ(d.accounting_ratios.gp_ratio, 30.77);
    EXPECT_DOUBLE_EQ(d.accounting_ratios.np_ratio, -61.54);
    EXPECT_DOUBLE_EQ(d.accounting_ratios.return_on_investment, -3.64);
    EXPECT_DOUBLE_EQ(d.accounting_ratios.inventory_turnover, 0.11);
    EXPECT_DOUBLE_EQ(d.accounting_ratios.receivable_turnover_days, 290.3);  // 10340 / 13000 * 365
    EXPECT_DOUBLE_EQ(d.inventory_details.closing_stock_value, 40800);
    EXPECT_EQ(d.inventory_details.total_items_count, 2);
    // 35 boxes and 140 pieces, added up without regard to their units.
    EXPECT_DOUBLE_EQ(d.inventory_details.total_quantity, 175);
}

}  // namespace
}  // namespace zelvora::testing
