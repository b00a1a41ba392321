// Two companies of seeded random books over two years with a rollover:
// every voucher type, cash sales, orders and memoranda, advances, with
// alterations and deletions. For every period tried, the trial balance, the
// profit and loss account, the balance sheet, the cash flow and the
// dashboard agree with each other and with a plain ledger-by-ledger sum;
// every party stands once, its bills and on-account line making its
// balance; the outstandings' totals are the side panel's and the
// dashboard's; the rollover carries exactly the profit shown.
#include <gtest/gtest.h>

#include <random>

#include "books_fixture.h"
#include "db/sqlite.h"
#include "models/json.h"
#include "models/money.h"
#include "reports/reports.h"

namespace zelvora::testing {
namespace {

// Dereferences the parse result directly, so it must be given a valid ISO date.
Date day(const std::string& iso) { return *Date::parse_iso(iso); }
// Amounts are compared as whole paise, so sums over many vouchers stay exact where adding doubles
// would drift.
int64_t paise(double rupees) { return Money::from_rupees(rupees).paise(); }

// The ids of one company's ledgers and items. post_random draws from them and expect_agreement
// reads the same ledgers back. The position in customers and suppliers is also the number in the
// ledger's name, and banks[0] must be Main Bank, so the order of these lists matters.
struct Books {
    int64_t company = 0;
    std::vector<int64_t> customers, suppliers, banks, sales, purchases, costs, items;
    int64_t cash = 0;
};

// setup_company creates the ledgers, post_random fills them with vouchers, and expect_agreement
// compares the reports of a period with each other and with plain_balance, which reads the tables
// directly instead of using the report code.
class RandomPeriods : public BooksTest {
protected:
    // The name goes into the SQL text as it is, so it must not contain a quote. setup_company
    // takes a result of zero or less to mean that there is no such ledger.
    int64_t ledger(int64_t company, const std::string& name) {
        return scalar("SELECT id FROM ledgers WHERE company_id = " + std::to_string(company) + " AND name = '" + name + "'");
    }

    // Reads the first column of the first row as a double. A statement that does not prepare, or
    // gives no row, yields 0 without any message, so a mistake in a query shows up only as a wrong
    // balance.
    double real(const std::string& sql) {
        return db().with_connection([&](sqlite3* c) {
            sqlite3_stmt* st = nullptr;
            double v = 0;
            if (sqlite3_prepare_v2(c, sql.c_str(), -1, &st, nullptr) == SQLITE_OK && sqlite3_step(st) == SQLITE_ROW)
                v = sqlite3_column_double(st, 0);
            // Runs on each path; SQLite accepts a null statement here, which covers a failed
            // prepare.
            sqlite3_finalize(st);
            return v;
        });
    }

    // Shared by both companies and by all post_random calls, so no voucher number repeats.
    int serial_ = 0;

    Books setup_company(int64_t company, bool second) {
        Books b;
        b.company = company;
        b.cash = ledger(company, "Cash");
        const int64_t debtors = add_group(second ? "Retail Debtors 2" : "Retail Debtors", group_id("Sundry Debtors", company));
        // Customers with odd numbers go into the sub-group and the others directly under Sundry
        // Debtors, so both depths are tested. Their debit openings rise from 0 to 482 in steps of
        // 120.50.
        for (int i = 0; i < 5; ++i)
            b.customers.push_back(add_ledger("Customer " + std::to_string(i), i % 2 ? debtors : group_id("Sundry Debtors", company),
                                             i * 120.5, true, company));
        for (int i = 0; i < 3; ++i)
            b.suppliers.push_back(add_ledger("Supplier " + std::to_string(i), group_id("Sundry Creditors", company), i * 80.25,
                                             false, company));
        b.banks = {add_ledger("Main Bank", group_id("Bank Accounts", company), 50000, true, company)};
        // Where this ledger exists it must be in the list, because the cash flow's opening and
        // closing figures are compared with the sum over b.banks and cash.
        if (const int64_t sbi = ledger(company, "State Bank of India"); sbi > 0) b.banks.push_back(sbi);
        b.sales = {ledger(company, "Sales Account (18% GST)")};
        b.purchases = {ledger(company, "Purchase Account (18% GST)")};
        b.costs = {add_ledger("Rent", group_id("Indirect Expenses", company), 0, true, company),
                   add_ledger("Freight", group_id("Direct Expenses", company), 0, true, company)};
        // Capital to match the openings added above.
        int64_t capital = ledger(company, "Owner Capital A/c");
        int64_t unit = scalar("SELECT id FROM units WHERE company_id = " + std::to_string(company) + " ORDER BY id LIMIT 1");
        // A company without any unit gets one here, since add_item needs a unit of the same
        // company.
        if (unit <= 0) {
            sql("INSERT INTO units (company_id, symbol, formal_name) VALUES (" + std::to_string(company) + ", 'Nos', 'Numbers')");
            unit = scalar("SELECT MAX(id) FROM units");
        }
        for (int i = 0; i < 3; ++i) b.items.push_back(add_item("Part " + std::to_string(i), 20.0 + i, 50.0 + 10 * i, unit, company));
        (void)capital;
        return b;
    }

    // Posts count random vouchers in the given months, then alters some and deletes others. The
    // generator is passed by reference and continues from call to call, so adding or moving a draw
    // changes all the books that follow. The checks must therefore hold for any books, not for
    // particular figures. An ASSERT that fails in here ends only this function, not the test that
    // called it.
    void post_random(const Books& b, std::mt19937& rng, const std::vector<std::string>& months, int count) {
        // Both ends are included. The standard leaves the algorithm of this distribution open, so
        // another standard library may build different books from the same seed.
        auto between = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
        // The list must not be empty, or the range would run from 0 to -1.
        auto pick = [&](const std::vector<int64_t>& v) { return v[static_cast<size_t>(between(0, int(v.size()) - 1))]; };
        // Bill numbers are kept for this call only, so a receipt or payment can name just those
        // bills posted earlier in the same call.
        std::vector<std::string> sale_numbers, purchase_numbers;
        std::vector<int64_t> ids;
        const int64_t co = b.company;
        const int64_t bank = b.banks[0];
        for (int n = 0; n < count; ++n) {
            // Days 10 to 28 need no padding and exist in every month, February included.
            const std::string date = months[static_cast<size_t>(between(0, int(months.size()) - 1))] + "-" +
                                     std::to_string(10 + between(0, 18));
            const std::string no = std::to_string(co) + "-" + std::to_string(serial_++);
            // Drawn in paise, from 1.00 to 3000.00, so an amount never has more than two decimals.
            const double a = between(100, 300000) / 100.0;
            const int64_t c = pick(b.customers), s = pick(b.suppliers);
            const double qty = 1 + between(0, 4);
            const int64_t item = pick(b.items);
            // Thirteen equally likely outcomes, of which credit sales take two. Each branch posts
            // exactly one voucher and records its id.
            switch (between(0, 12)) {
                case 0:
                case 1:
                    ids.push_back(post("Sales", "S-" + no, date, c, {dr(c, a), cr(pick(b.sales), a)}, {{item, qty, a}}, co));
                    sale_numbers.push_back("S-" + no);
                    break;
                case 2:  // a cash sale
                    ids.push_back(post("Sales", "CS-" + no, date, b.cash, {dr(b.cash, a), cr(pick(b.sales), a)}, {{item, qty, a}}, co));
                    break;
                case 3:
                    // Buys 3 to 7 pieces while a sale takes 1 to 5, so stock tends to grow.
                    ids.push_back(post("Purchase", "P-" + no, date, s, {dr(pick(b.purchases), a), cr(s, a)}, {{item, qty + 2, a}}, co));
                    purchase_numbers.push_back("P-" + no);
                    break;
                case 4: {
                    std::optional<std::string> ref;
                    // About half the receipts name a bill once there is one. It is drawn from all
                    // customers' sales, so it may belong to someone else; the party's balance must
                    // come out right in either case.
                    if (between(0, 1) && !sale_numbers.empty()) ref = sale_numbers[static_cast<size_t>(between(0, int(sale_numbers.size()) - 1))];
                    ids.push_back(post("Receipt", "R-" + no, date, c, {dr(between(0, 1) ? b.cash : bank, a), cr(c, a, ref ? "Agst Ref" : "Advance", ref)}, {}, co));
                    break;
                }
                case 5: {
                    std::optional<std::string> ref;
                    if (between(0, 1) && !purchase_numbers.empty())
                        ref = purchase_numbers[static_cast<size_t>(between(0, int(purchase_numbers.size()) - 1))];
                    ids.push_back(post("Payment", "Y-" + no, date, s, {dr(s, a, ref ? "Agst Ref" : "On Account", ref), cr(bank, a)}, {}, co));
                    break;
                }
                case 6:
                    ids.push_back(post("Journal", "J-" + no, date, std::nullopt, {dr(pick(b.costs), a), cr(b.cash, a)}, {}, co));
                    break;
                case 7:
                    // Moves money between two of the company's own cash and bank ledgers, so their
                    // total does not change.
                    ids.push_back(post("Contra", "C-" + no, date, std::nullopt, {dr(bank, a), cr(b.cash, a)}, {}, co));
                    break;
                case 8:
                    ids.push_back(post("Credit Note", "CN-" + no, date, c, {dr(pick(b.sales), a), cr(c, a)}, {}, co));
                    break;
                case 9:
                    ids.push_back(post("Debit Note", "DN-" + no, date, s, {dr(s, a), cr(pick(b.purchases), a)}, {}, co));
                    break;
                case 10:
                    // Orders are posted with real ledger legs, here at five times the amount, so a
                    // report that counted them would visibly disagree with plain_balance.
                    ids.push_back(post("Sales Order", "SO-" + no, date, c, {dr(c, a * 5), cr(pick(b.sales), a * 5)}, {{item, qty, a}}, co));
                    break;
                case 11:
                    ids.push_back(post("Purchase Order", "PO-" + no, date, s, {dr(pick(b.purchases), a), cr(s, a)}, {{item, qty, a}}, co));
                    break;
                default:
                    ids.push_back(post("Memorandum", "M-" + no, date, std::nullopt, {dr(b.cash, a), cr(pick(b.costs), a)}, {}, co));
                    break;
            }
        }
        // Every seventh voucher is altered, starting with the first. Doubling all entries keeps
        // debit and credit equal; the item lines keep their values.
        for (size_t i = 0; i < ids.size(); i += 7) {
            auto v = db().get_voucher_by_id(ids[i]);
            ASSERT_TRUE(v.ok() && v->has_value());
            Voucher altered = **v;
            for (auto& e : altered.entries) e.amount = e.amount * 2;
            ASSERT_TRUE(db().update_voucher(altered).ok());
        }
        // Every eleventh voucher goes, starting at index 3. Deleting comes after altering because
        // an alteration needs its voucher to exist. Index 14 is in both series, so it is altered
        // and then deleted.
        for (size_t i = 3; i < ids.size(); i += 11) ASSERT_TRUE(*db().delete_voucher(ids[i]));
    }

    // A ledger's balance at the end of `d`, summed row by row: its stored
    // opening and its accounting entries from the year's start to `d`.
    int64_t plain_balance(int64_t ledger_id, int64_t company, const std::string& d) {
        // Left as a subquery, so each call uses the year start stored at that moment, also after a
        // rollover.
        const std::string start = "(SELECT financial_year_from FROM companies WHERE id = " + std::to_string(company) + ")";
        // Debit is positive and credit negative throughout. An opening debit of 120.50 with a sale
        // of 100 and a receipt of 40 gives 12050 + 6000 = 18050 paise.
        const double opening = real("SELECT CASE WHEN is_debit = 1 THEN opening_balance ELSE -opening_balance END FROM ledgers WHERE id = " +
                                    std::to_string(ledger_id));
        // TOTAL gives 0.0 when no entry matches, where SUM would give NULL. With a day before the
        // year's start nothing matches, and the balance is the opening alone.
        const double moved = real(
            "SELECT TOTAL(CASE WHEN e.is_debit = 1 THEN e.amount ELSE -e.amount END) FROM voucher_entries e "
            "JOIN vouchers v ON v.id = e.voucher_id WHERE e.ledger_id = " + std::to_string(ledger_id) +
            " AND v.date >= " + start + " AND v.date <= '" + d + "' AND v.voucher_type NOT IN "
            "('Sales Order', 'Purchase Order', 'Memorandum')");
        return paise(opening) + paise(moved);
    }

    // First compares the reports with each other, then, if within_year is set, each ledger with
    // plain_balance. The second part needs a period inside the company's current year, because
    // plain_balance starts from the stored opening and that year's first day. It returns void
    // because googletest's ASSERT macros require it.
    void expect_agreement(const Books& b, const std::string& from, const std::string& to, bool within_year) {
        SCOPED_TRACE("company " + std::to_string(b.company) + " " + from + " to " + to);
        const ReportPeriod period{day(from), day(to)};
        const int64_t co = b.company;
        auto tb = Reports::get_trial_balance(db(), co, period);
        ASSERT_TRUE(tb.ok()) << tb.error();
        EXPECT_TRUE(tb->is_balanced);
        auto pnl = Reports::get_pnl(db(), co, period);
        auto bs = Reports::get_balance_sheet(db(), co, period);
        auto os = Reports::get_outstandings(db(), co, period);
        ASSERT_TRUE(pnl.ok() && bs.ok() && os.ok());
        CashFlowReport cf = Reports::get_cash_flow(db(), co, period);
        // A fixed day later than every period tried, so the result does not depend on the clock.
        auto dash = Reports::get_dashboard(db(), co, period, day("2030-01-01"));
        ASSERT_TRUE(dash.ok()) << dash.error();
        EXPECT_DOUBLE_EQ(bs->difference, 0);
        // What cash and bank gained over the period must equal inflow less outflow.
        EXPECT_EQ(paise(cf.closing_cash_bank) - paise(cf.opening_cash_bank), paise(cf.cash_inflow) - paise(cf.cash_outflow));
        // Building the dashboard's struct from the profit and loss figures lets one comparison
        // cover all four fields. The values are given by position, so they must follow the order
        // of the struct's members.
        EXPECT_EQ(to_json(dash->trading_details),
                  to_json(TradingDetailsSummary{pnl->gross_profit, pnl->net_profit, pnl->sales, pnl->purchases}));
        EXPECT_EQ(to_json(dash->cash_in_out), to_json(CashInOutSummary{cf.net_cash_flow, cf.cash_inflow, cf.cash_outflow}));
        EXPECT_DOUBLE_EQ(dash->receivables_payables.total_receivables, os->total_receivable);
        EXPECT_DOUBLE_EQ(dash->receivables_payables.total_payables, os->total_payable);
        EXPECT_DOUBLE_EQ(dash->assets_liabilities.current_assets, bs->current_assets);
        if (!within_year) return;

        // Ledger by ledger: the trial balance's rows and the cash flow's ends.
        std::map<std::string, int64_t> rows;
        // Signed like plain_balance. A ledger without a row reads as 0 from the map, so a party
        // with no balance may be absent from the trial balance.
        for (const auto& r : tb->rows) rows[r.ledger_name] = paise(r.debit) - paise(r.credit);
        // The cash flow opens with the balance at the end of the day before. For a period from the
        // first day of the year that is the stored opening.
        const std::string before = day(from).plus_days(-1).iso();
        int64_t cash_open = 0, cash_close = 0;
        std::vector<int64_t> money = b.banks;
        money.push_back(b.cash);
        for (int64_t id : money) {
            cash_open += plain_balance(id, co, before);
            cash_close += plain_balance(id, co, to);
        }
        EXPECT_EQ(paise(cf.opening_cash_bank), cash_open);
        EXPECT_EQ(paise(cf.closing_cash_bank), cash_close);
        int64_t receivable = 0, payable = 0;
        std::map<std::string, int64_t> listed;
        // One bit for each side: 1 for receivables, 2 for payables. A value of 3 means the party
        // was listed on both.
        std::map<std::string, int> sides;
        for (int side = 0; side < 2; ++side)
            for (const auto& bill : side ? os->payables : os->receivables) {
                // All lines of a party are added up, payables as negative, so open bills and
                // on-account money together must make its ledger balance.
                listed[bill.party_name] += (side ? -1 : 1) * paise(bill.amount);
                sides[bill.party_name] |= 1 << side;
            }
        std::vector<std::pair<int64_t, std::string>> parties;
        for (size_t i = 0; i < b.customers.size(); ++i) parties.emplace_back(b.customers[i], "Customer " + std::to_string(i));
        for (size_t i = 0; i < b.suppliers.size(); ++i) parties.emplace_back(b.suppliers[i], "Supplier " + std::to_string(i));
        // Each party's balance counts wholly on one side: -5000 paise adds 5000 to payable and
        // nothing to receivable.
        for (const auto& [id, name] : parties) {
            const int64_t balance = plain_balance(id, co, to);
            EXPECT_EQ(rows[name], balance) << name;
            EXPECT_EQ(listed[name], balance) << name;
            EXPECT_NE(sides[name], 3) << name;
            (balance > 0 ? receivable : payable) += balance > 0 ? balance : -balance;
        }
        // Holds only while no party ledger outside b.customers and b.suppliers has a balance. A
        // new party in setup_company has to join one of these lists.
        EXPECT_EQ(paise(os->total_receivable), receivable);
        EXPECT_EQ(paise(os->total_payable), payable);
        EXPECT_EQ(rows["Main Bank"], plain_balance(b.banks[0], co, to));
        // The balance sheet's profit is the year's up to its day.
        const std::string year_start =
            db().get_company(co).ok() ? db().get_company(co)->financial_year_from : std::string();
        // For a period of May alone, pnl covers only that month, while the balance sheet carries
        // the profit from the first day of the year to 31 May. A separate report from the year's
        // start is needed to compare them.
        auto ytd = Reports::get_pnl(db(), co, ReportPeriod{day(year_start), day(to)});
        ASSERT_TRUE(ytd.ok());
        EXPECT_DOUBLE_EQ(bs->profit_and_loss, ytd->net_profit);
    }
};

TEST_F(RandomPeriods, TwoCompaniesTwoYearsAgreeForEveryPeriod) {
    Company c;
    c.name = "Second Random Books";
    // The periods below are used for both companies, so this year start has to match that of
    // company 1.
    c.financial_year_from = "2026-04-01";
    c.books_from = "2026-04-01";
    auto second = db().create_company(c);
    ASSERT_TRUE(second.ok()) << second.error();
    const Books one = setup_company(1, false);
    const Books two = setup_company(*second, true);
    // A fixed seed, so a failure can be repeated.
    std::mt19937 rng(270104);
    const std::vector<std::string> first_year = {"2026-04", "2026-05", "2026-07", "2026-09", "2026-11", "2027-01", "2027-03"};
    const std::vector<std::string> next_year = {"2027-04", "2027-06", "2027-08"};
    for (const Books* b : {&one, &two}) {
        // Both calls run before any report is read, so the first year's figures must already leave
        // out the vouchers dated in the next year.
        post_random(*b, rng, first_year, 220);
        post_random(*b, rng, next_year, 60);  // entered before the rollover
    }
    // The whole year, one month, a stretch across the turn of the calendar year, and the first and
    // last day alone. Vouchers fall on days 10 to 28, so the two single days have no movements and
    // test the balances carried into them.
    const std::vector<std::pair<std::string, std::string>> periods = {
        {"2026-04-01", "2027-03-31"}, {"2026-05-01", "2026-05-31"}, {"2026-10-15", "2027-01-20"},
        {"2026-04-01", "2026-04-01"}, {"2027-03-31", "2027-03-31"},
    };
    for (const Books* b : {&one, &two}) {
        for (const auto& [from, to] : periods) expect_agreement(*b, from, to, true);
        // The side panel is the year's outstandings.
        auto stats = db().get_company_stats(b->company);
        auto os = Reports::get_outstandings(db(), b->company);
        ASSERT_TRUE(stats.ok() && os.ok());
        EXPECT_DOUBLE_EQ(stats->total_debtors, os->total_receivable);
        EXPECT_DOUBLE_EQ(stats->total_creditors, os->total_payable);
    }

    // The rollover carries the profit the year's statements show; the
    // closed year's periods keep their cash and the books stay balanced.
    for (const Books* b : {&one, &two}) {
        SCOPED_TRACE("rollover of company " + std::to_string(b->company));
        // The year's profit and May's cash flow are read before the rollover, as it is their
        // values from before that must survive it.
        auto year = Reports::get_pnl(db(), b->company);
        const ReportPeriod may{day("2026-05-01"), day("2026-05-31")};
        const CashFlowReport may_cash = Reports::get_cash_flow(db(), b->company, may);
        ASSERT_TRUE(year.ok());
        auto rolled = db().rollover_financial_year(b->company);
        ASSERT_TRUE(rolled.ok()) << rolled.error();
        EXPECT_DOUBLE_EQ((*rolled)["transferred_net_profit"].get<double>(), year->net_profit);
        // Compared as JSON, so a change in any field that is written out is noticed.
        EXPECT_EQ(to_json(Reports::get_cash_flow(db(), b->company, may)), to_json(may_cash));
        auto closed = Reports::get_trial_balance(db(), b->company, may);
        ASSERT_TRUE(closed.ok());
        EXPECT_TRUE(closed->is_balanced);
        // These periods lie in the new year, where plain_balance starts from the openings the
        // rollover stored. A wrongly carried balance therefore shows up against the reports.
        for (const auto& [from, to] : std::vector<std::pair<std::string, std::string>>{
                 {"2027-04-01", "2028-03-31"}, {"2027-04-01", "2027-06-30"}, {"2027-07-15", "2027-08-31"}})
            expect_agreement(*b, from, to, true);
    }
}

}  // namespace
}  // namespace zelvora::testing
