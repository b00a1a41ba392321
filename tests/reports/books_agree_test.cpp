// Sequences a new user goes through whose figures must agree with the
// books' own trial balance: stock carried across year ends, vouchers
// balanced through round-off, masters of one company only, restores.
#include <cmath>
#include <map>
#include <random>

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

// Receivable less payable of every party named in the outstandings, in paise.
std::map<std::string, int64_t> outstanding_by_party(const OutstandingReport& r) {
    std::map<std::string, int64_t> out;
    for (const auto& b : r.receivables) out[b.party_name] += std::llround(b.amount * 100);
    for (const auto& b : r.payables) out[b.party_name] -= std::llround(b.amount * 100);
    return out;
}

// Debit-positive closing balance of every ledger in the trial balance, in paise.
std::map<std::string, int64_t> ledger_balances(const TrialBalanceReport& tb) {
    std::map<std::string, int64_t> out;
    for (const auto& row : tb.rows) out[row.ledger_name] += std::llround((row.debit - row.credit) * 100);
    return out;
}

void expect_outstandings_agree_with_ledgers(Database& db, const std::vector<std::string>& parties) {
    auto os = Reports::get_outstandings(db, 1);
    auto tb = Reports::get_trial_balance(db, 1);
    ASSERT_TRUE(os.ok() && tb.ok());
    EXPECT_TRUE(tb->is_balanced) << tb->total_debit << " against " << tb->total_credit;
    const auto open = outstanding_by_party(*os);
    const auto balances = ledger_balances(*tb);
    for (const auto& name : parties) {
        const int64_t o = open.count(name) ? open.at(name) : 0;
        const int64_t b = balances.count(name) ? balances.at(name) : 0;
        EXPECT_EQ(o, b) << name;
    }
    int64_t receivable = 0, payable = 0;
    for (const auto& bill : os->receivables) receivable += std::llround(bill.amount * 100);
    for (const auto& bill : os->payables) payable += std::llround(bill.amount * 100);
    EXPECT_EQ(receivable, std::llround(os->total_receivable * 100));
    EXPECT_EQ(payable, std::llround(os->total_payable * 100));
}

// A sale settled by a receipt and then reversed by a credit note leaves the
// customer 1 180 in credit; a purchase paid and then returned by a debit
// note leaves the supplier 590 in debit. Each stands on account.
TEST_F(BooksTest, NotesThatNoBillAbsorbsStandOnAccount) {
    post("Sales", "S-1", "2026-05-01", kDhanvek, {dr(kDhanvek, 1180), cr(kSales, 1000), cr(kCgst, 90), cr(kSgst, 90)});
    post("Receipt", "R-1", "2026-05-05", kDhanvek, {dr(kCash, 1180), cr(kDhanvek, 1180, "Agst Ref", "S-1")});
    post("Credit Note", "CN-1", "2026-05-09", kDhanvek,
         {dr(kSales, 1000), dr(kCgst, 90), dr(kSgst, 90), cr(kDhanvek, 1180, "Agst Ref", "S-1")});
    post("Purchase", "P-1", "2026-05-02", kTorvane, {dr(kPurchase, 500), dr(kIgst, 90), cr(kTorvane, 590)});
    post("Payment", "Y-1", "2026-05-06", kTorvane, {dr(kTorvane, 590), cr(kStateBank, 590)});
    post("Debit Note", "DN-1", "2026-05-10", kTorvane, {dr(kTorvane, 590), cr(kPurchase, 500), cr(kIgst, 90)});

    auto os = Reports::get_outstandings(db(), 1);
    ASSERT_TRUE(os.ok()) << os.error();
    ASSERT_EQ(os->payables.size(), 1u);
    EXPECT_EQ(os->payables[0].party_name, "Dhanvek Stores Delhi");
    EXPECT_EQ(os->payables[0].voucher_number, "On Account");
    EXPECT_DOUBLE_EQ(os->payables[0].amount, 1180.0);
    EXPECT_EQ(os->payables[0].date, "2026-05-09");
    ASSERT_EQ(os->receivables.size(), 1u);
    EXPECT_EQ(os->receivables[0].party_name, "Torvane India Limited");
    EXPECT_EQ(os->receivables[0].voucher_number, "On Account");
    EXPECT_DOUBLE_EQ(os->receivables[0].amount, 590.0);
    EXPECT_DOUBLE_EQ(os->total_receivable, 590.0);
    EXPECT_DOUBLE_EQ(os->total_payable, 1180.0);
    expect_outstandings_agree_with_ledgers(db(), {"Dhanvek Stores Delhi", "Torvane India Limited"});

    // Ageing counts the on-account amounts too.
    auto ageing = Reports::get_ageing_analysis(db(), 1);
    ASSERT_TRUE(ageing.ok());
    EXPECT_DOUBLE_EQ(ageing->payables_ageing.total, 1180.0);
    EXPECT_DOUBLE_EQ(ageing->receivables_ageing.total, 590.0);
}

// A seeded random book of a few hundred vouchers, with alterations and
// deletions: the trial balance balances to the paisa and every party's
// outstandings equal its ledger.
TEST_F(BooksTest, RandomBookKeepsBothInvariants) {
    std::mt19937 rng(16);
    auto between = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
    auto amount = [&] { return between(100, 500000) / 100.0; };
    std::vector<int64_t> customers = {kDhanvek}, suppliers = {kTorvane, kBrenvik};
    std::vector<std::string> names = {"Dhanvek Stores Delhi", "Torvane India Limited", "Brenvik Limited"};
    for (int i = 0; i < 4; ++i) {
        names.push_back("Customer " + std::to_string(i));
        customers.push_back(add_ledger(names.back(), group_id("Sundry Debtors"), i * 250.5, i % 2 == 0));
        names.push_back("Supplier " + std::to_string(i));
        suppliers.push_back(add_ledger(names.back(), group_id("Sundry Creditors"), i * 99.99, false));
    }
    std::vector<std::string> sale_numbers, purchase_numbers;
    std::vector<int64_t> ids;
    for (int n = 0; n < 300; ++n) {
        const int month = between(4, 12);
        const std::string date = "2026-" + std::string(month < 10 ? "0" : "") + std::to_string(month) + "-" +
                                 std::to_string(10 + between(0, 18));
        const std::string no = std::to_string(n);
        const double a = amount();
        const double tax = std::round(a * 9) / 100;  // 9 % each side
        // Up to 0.05 out of balance now and then.
        const double skew = between(0, 4) == 0 ? between(-5, 5) / 100.0 : 0.0;
        const int64_t c = customers[between(0, int(customers.size()) - 1)];
        const int64_t s = suppliers[between(0, int(suppliers.size()) - 1)];
        const bool by_ref = between(0, 1) == 1;
        switch (between(0, 6)) {
            case 0:
            case 1:
                ids.push_back(post("Sales", "S-" + no, date, c,
                                   {dr(c, a + 2 * tax + skew), cr(kSales, a), cr(kCgst, tax), cr(kSgst, tax)}));
                sale_numbers.push_back("S-" + no);
                break;
            case 2:
                ids.push_back(post("Purchase", "P-" + no, date, s, {dr(kPurchase, a), dr(kIgst, 2 * tax), cr(s, a + 2 * tax)}));
                purchase_numbers.push_back("P-" + no);
                break;
            case 3: {
                std::optional<std::string> ref;
                if (by_ref && !sale_numbers.empty()) ref = sale_numbers[between(0, int(sale_numbers.size()) - 1)];
                ids.push_back(post("Receipt", "R-" + no, date, c,
                                   {dr(kCash, a), cr(c, a, ref ? "Agst Ref" : "On Account", ref)}));
                break;
            }
            case 4: {
                std::optional<std::string> ref;
                if (by_ref && !purchase_numbers.empty())
                    ref = purchase_numbers[between(0, int(purchase_numbers.size()) - 1)];
                ids.push_back(post("Payment", "Y-" + no, date, s,
                                   {dr(s, a, ref ? "Agst Ref" : "On Account", ref), cr(kStateBank, a)}));
                break;
            }
            case 5:
                ids.push_back(post("Credit Note", "CN-" + no, date, c, {dr(kSales, a), cr(c, a)}));
                break;
            default:
                ids.push_back(post("Debit Note", "DN-" + no, date, s, {dr(s, a + skew), cr(kPurchase, a)}));
                break;
        }
    }
    // Alter every seventh voucher's amounts, delete every eleventh.
    for (size_t i = 0; i < ids.size(); i += 7) {
        auto v = db().get_voucher_by_id(ids[i]);
        ASSERT_TRUE(v.ok() && v->has_value());
        Voucher altered = **v;
        for (auto& e : altered.entries) e.amount = e.amount * 2;
        altered.entries.back().amount += 0.03;
        ASSERT_TRUE(db().update_voucher(altered).ok());
    }
    for (size_t i = 3; i < ids.size(); i += 11) ASSERT_TRUE(*db().delete_voucher(ids[i]));

    expect_outstandings_agree_with_ledgers(db(), names);
}

}  // namespace
}  // namespace zelvora::testing
