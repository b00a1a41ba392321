// Financial-year rollover and the two company resets.
#include <cmath>

#include "books_fixture.h"
#include "support/closed_year.h"

namespace zelvora::testing {
namespace {

// Row ids in company 1's books. Some SQL further down writes such ids out as plain numbers, for
// instance 13 for kTorvane, so both have to change together.
constexpr int64_t kStockLedger = 4, kRoundOff = 11, kTorvane = 13, kBrenvik = 14;
constexpr int64_t kRice = 1, kLed = 2;

// Builds a company 1 voucher from its lines, with no party and no total set. The caller has to
// pass lines that balance, or a round-off line would shift the closing figures the tests expect.
Voucher legs(const std::string& type, const std::string& number, const std::string& date,
             std::vector<VoucherEntry> entries, std::vector<InventoryEntry> inventory = {}) {
    Voucher v;
    v.company_id = 1;
    v.voucher_type = type;
    v.voucher_number = number;
    v.date = date;
    v.entries = std::move(entries);
    v.inventory = std::move(inventory);
    return v;
}

InventoryEntry line(int64_t item, double qty, double amount) {
    InventoryEntry l;
    l.stock_item_id = item;
    l.quantity = qty;
    // The rate follows from the amount: 12000 for 20 gives 600. A quantity of zero gives a rate of
    // zero instead of a division by zero.
    l.rate = qty != 0 ? amount / qty : 0;
    l.amount = amount;
    return l;
}

// Helpers around db_ and path_, which must refer to the same database: postings and rollovers go
// through db_, while openings and state are read from path_. Helpers that return a value use
// EXPECT, because ASSERT works only in functions returning void.
class YearEndTest : public BooksTest {
protected:
    // The dates posted run from March 2026 to May 2027 and so cross year ends in both directions.
    // A fatal failure in here leaves this helper, not the test that called it.
    void post(const Voucher& v) {
        auto id = post_in_any_year(*db_, v);
        ASSERT_TRUE(id.ok()) << v.voucher_number << ": " << id.error();
    }
    // The opening is given as a positive amount and is_debit holds its side. The group is looked
    // up by name within the company, since another company has its own row for the same group.
    // Returns 0 when the ledger could not be created.
    int64_t add_ledger(const std::string& name, const std::string& group, double opening, bool is_debit,
                       int64_t company_id = 1) {
        Ledger l;
        l.company_id = company_id;
        l.name = name;
        l.group_id = raw_int(path_, "SELECT id FROM account_groups WHERE company_id = " + std::to_string(company_id) +
                                        " AND name = '" + group + "'");
        l.opening_balance = opening;
        l.is_debit = is_debit;
        l.registration_type = "Regular";
        auto id = db_->create_ledger(l);
        EXPECT_TRUE(id.ok()) << id.error();
        return id.ok() ? *id : 0;
    }
    // For rollovers expected to work: a failure is recorded and a null value returned. Tests that
    // expect a refusal call db_ directly.
    JsonValue rollover(int64_t company_id = 1) {
        auto r = db_->rollover_financial_year(company_id);
        EXPECT_TRUE(r.ok()) << r.error();
        return r.ok() ? *r : JsonValue();
    }
    // Signed (debit-positive) opening of a ledger.
    double opening(int64_t ledger_id) {
        return std::stod(raw_text(path_, "SELECT CASE WHEN is_debit = 1 THEN opening_balance ELSE -opening_balance END "
                                         "FROM ledgers WHERE id = " + std::to_string(ledger_id)));
    }
    // Looks in company 1 only, for ledgers whose id a test cannot know, such as one the rollover
    // made itself.
    double opening_of(const std::string& name) {
        return opening(raw_int(path_, "SELECT id FROM ledgers WHERE company_id = 1 AND name = '" + name + "'"));
    }
    // Every ledger, item and company row, to see that nothing changed.
    std::string state() {
        // Vouchers, groups and audit rows are counted, not compared, so a changed voucher would go
        // unseen while an extra audit row would not. In SQLite joining with NULL gives NULL, and
        // group_concat over no rows is NULL, so ledgers, stock items and companies each need at
        // least one row.
        return raw_text(path_,
                        "SELECT (SELECT group_concat(id || ':' || opening_balance || ':' || is_debit, ',') FROM ledgers)"
                        " || '|' || (SELECT group_concat(opening_qty || ':' || opening_rate || ':' || opening_val, ',') "
                        "FROM stock_items) || '|' || (SELECT group_concat(name || ':' || financial_year_from || ':' || "
                        "books_from || ':' || gstin, ',') FROM companies) || '|' || (SELECT COUNT(*) FROM account_groups)"
                        " || '|' || (SELECT COUNT(*) FROM vouchers) || '|' || (SELECT COUNT(*) FROM audit_trail)");
    }
};

// The closed year runs from the stored start to one year later less a day;
// the new one starts the day after. A start that is no date is refused and
// nothing changes: no fixed year stands in for it.
TEST_F(YearEndTest, ClosedAndNewYearFromTheYearStart) {
    // A start on 29 February has no counterpart in 2025, so the new year begins on the 28th. The
    // labels come from the calendar years of the two starts, which is why a year from 15 July is
    // also called 2025-2026.
    struct Case {
        const char* from;
        const char* new_start;
        const char* closed_fy;
        const char* new_fy;
    };
    const Case cases[] = {
        {"2025-04-01", "2026-04-01", "2025-2026", "2026-2027"},
        {"2025-07-15", "2026-07-15", "2025-2026", "2026-2027"},
        {"2024-02-29", "2025-02-28", "2024-2025", "2025-2026"},
    };
    for (const auto& c : cases) {
        // Sets the start directly in the table, so each case is independent of where the previous
        // rollover left the year.
        raw_exec(path_, std::string("UPDATE companies SET financial_year_from = '") + c.from + "' WHERE id = 1");
        JsonValue r = rollover();
        EXPECT_EQ(r["closed_fy"], c.closed_fy) << c.from;
        EXPECT_EQ(r["new_fy"], c.new_fy) << c.from;
        EXPECT_EQ(raw_text(path_, "SELECT financial_year_from FROM companies WHERE id = 1"), c.new_start) << c.from;
        EXPECT_EQ(raw_text(path_, "SELECT books_from FROM companies WHERE id = 1"), c.new_start) << c.from;
        EXPECT_EQ(r["company"], "Varnel Trading Co.");
        EXPECT_EQ(r["success"], true);
    }
    // Starts that a loose parser might take: a sign, a leading space, missing parts, a year too
    // large for a 32-bit integer, and 30 February, which has the right shape but is no date.
    for (const char* bad : {"+2024-04-01", "2030", "", "-04-01", "abcd-04-01", " 2024-04-01", "99999999999-04-01",
                            "2025-02-30"}) {
        raw_exec(path_, std::string("UPDATE companies SET financial_year_from = '") + bad + "' WHERE id = 1");
        // Taken after the bad start is written, since the start is part of the state being
        // compared.
        const std::string before = state();
        auto r = db_->rollover_financial_year(1);
        EXPECT_FALSE(r.ok()) << bad;
        EXPECT_EQ(state(), before) << bad;
    }
}

// The reply is compared as text, so key order and number format count. A whole result has to read
// 0.0, not 0.
TEST_F(YearEndTest, ReplyIsWrittenKeysSortedWithItsKinds) {
    // Counts as integers, the result as a double even when whole, no status.
    EXPECT_EQ(dump_json(rollover()),
              "{\"closed_fy\":\"2026-2027\",\"company\":\"Varnel Trading Co.\",\"ledgers_carried_forward\":15,"
              "\"new_fy\":\"2027-2028\",\"stock_items_revalued\":2,\"success\":true,"
              "\"transferred_net_profit\":0.0}");
    // The first rollover moved the year's start to 2027-04-01, so a sale in May 2027 falls into
    // the year closed by the second. No stock moved, so the result is the sale alone.
    post(legs("Sales", "S-1", "2027-05-01", {entry(kCash, 1000.5, true), entry(kSales, 1000.5, false)}));
    EXPECT_EQ(rollover()["transferred_net_profit"].dump(), "1000.5");
}

// The closing rate is opening value plus purchases over opening quantity plus purchases. For 10 at
// 100 and 30 bought for 3600 that is 4600 / 40 = 115, and the 20 left are worth 2300. When more
// goes out than came in, 20 less 25, the quantity stops at zero, but the rate of 2200 / 20 = 110
// is kept.
TEST_F(YearEndTest, StockCarriedAtWeightedAverage) {
    struct Case {
        const char* what;
        double qty, rate;           // opening
        double in_qty, in_amount;   // purchases of the year
        double out_qty;             // sales of the year
        double closing_qty, closing_rate, closing_value;
    };
    const Case cases[] = {
        {"more out than in stops at zero", 10, 100, 10, 1200, 25, 0, 110, 0},
        {"no movement keeps a positive rate", 0, 50, 0, 0, 0, 0, 50, 0},
        {"average of opening and purchases", 10, 100, 30, 3600, 20, 20, 115, 2300},
        {"nothing at all", 0, 0, 0, 0, 0, 0, 0, 0},
    };
    int n = 0;
    for (const auto& c : cases) {
        StockItem item;
        item.company_id = 1;
        item.name = std::string("Item ") + c.what;
        item.unit_id = 1;
        item.taxability = "Taxable";
        item.opening_qty = c.qty;
        item.opening_rate = c.rate;
        // The opening value is stored beside quantity and rate, so the three have to agree from
        // the start.
        item.opening_val = c.qty * c.rate;
        auto id = db_->create_stock_item(item);
        ASSERT_TRUE(id.ok()) << id.error();
        // Keeps the voucher numbers of the cases apart, and gives the number of items added, which
        // the reply's count is checked against.
        ++n;
        if (c.in_qty > 0)
            post(legs("Purchase", "P-" + std::to_string(n), "2026-05-01",
                      {entry(kPurchase, c.in_amount, true), entry(kCreditor, c.in_amount, false)},
                      {line(*id, c.in_qty, c.in_amount)}));
        // The sale is booked for 1 rupee whatever the quantity. If sale amounts entered the
        // average, the expected rates would not come out.
        if (c.out_qty > 0)
            post(legs("Sales", "S-" + std::to_string(n), "2026-06-01",
                      {entry(kDebtor, 1, true), entry(kSales, 1, false)}, {line(*id, c.out_qty, 1)}));
        // Already in the next year: moves no stock of the closed one.
        post(legs("Purchase", "PN-" + std::to_string(n), "2027-04-02",
                  {entry(kPurchase, 500, true), entry(kCreditor, 500, false)}, {line(*id, 5, 500)}));
    }
    JsonValue r = rollover();
    // The sample company's own two items are counted with the four added here, the one with
    // neither stock nor movement included.
    EXPECT_EQ(r["stock_items_revalued"], 2 + n);
    auto items = db_->get_stock_items(1);
    ASSERT_TRUE(items.ok());
    for (const auto& c : cases) {
        auto it = std::find_if(items->begin(), items->end(),
                               [&](const StockItem& s) { return s.name == std::string("Item ") + c.what; });
        ASSERT_NE(it, items->end());
        // If the purchase of the next year were counted, the third case would close with 25 at
        // 5100 / 45, about 113.33, instead of 20 at 115.
        EXPECT_DOUBLE_EQ(it->opening_qty, c.closing_qty) << c.what;
        EXPECT_DOUBLE_EQ(it->opening_rate, c.closing_rate) << c.what;
        EXPECT_DOUBLE_EQ(it->opening_val, c.closing_value) << c.what;
    }
}

// The sample company through a year of a dozen vouchers, one already in the
// next year and one from before the year start.
TEST_F(YearEndTest, RolloverOfTheSampleCompanyBalances) {
    // Made beforehand so that the journal J-1 can credit it and its id is known. The rollover then
    // has to add the year's result to this ledger.
    const int64_t reserves = add_ledger("Reserves & Surplus", "Reserves & Surplus", 0, false);
    // An income ledger with an opening, matched by more cash, so the
    // openings still balance; its opening is part of the year's result.
    const int64_t interest = add_ledger("Interest Received", "Indirect Incomes", 400, false);
    // Cash goes from 25,000 to 25,400, which matches the 400 credit opening of the interest
    // ledger.
    raw_exec(path_, "UPDATE ledgers SET opening_balance = 25400 WHERE id = 2");

    // Twenty rice for 12,000 cost 600 each, the same as the opening rate, so rice stays at 600
    // through the year.
    post(legs("Purchase", "P-1", "2026-04-02",
              {entry(kPurchase, 12000, true), entry(kCgst, 1080, true), entry(kSgst, 1080, true),
               entry(kTorvane, 14160, false)},
              {line(kRice, 20, 12000)}));
    // LEDs bought at 180 against an opening rate of 150. Here the average really moves, to 18,600
    // / 120 = 155.
    post(legs("Purchase", "P-2", "2026-05-10", {entry(kPurchase, 3600, true), entry(kBrenvik, 3600, false)},
              {line(kLed, 20, 3600)}));
    post(legs("Sales", "S-1", "2026-06-01",
              {entry(kDebtor, 23600, true), entry(kSales, 20000, false), entry(kCgst, 1800, false),
               entry(kSgst, 1800, false)},
              {line(kRice, 25, 20000)}));
    post(legs("Sales", "S-2", "2026-07-15", {entry(kCash, 5000, true), entry(kSales, 5000, false)},
              {line(kLed, 25, 5000)}));
    post(legs("Receipt", "R-1", "2026-08-01", {entry(kBank, 20000, true), entry(kDebtor, 20000, false)}));
    post(legs("Payment", "Y-1", "2026-08-05", {entry(kTorvane, 14160, true), entry(kBank, 14160, false)}));
    post(legs("Payment", "Y-2", "2026-09-01", {entry(kRoundOff, 250, true), entry(kCash, 250, false)}));
    post(legs("Contra", "C-1", "2026-10-01", {entry(kBank, 3000, true), entry(kCash, 3000, false)}));
    post(legs("Journal", "J-1", "2026-11-01", {entry(kCapital, 5000, true), entry(reserves, 5000, false)}));
    post(legs("Receipt", "R-2", "2027-01-10", {entry(kCash, 1000, true), entry(interest, 1000, false)}));
    // Goods returned to the supplier reduce purchases by 800 and stock by 5. They leave at the
    // average rate of 155, not at the 160 of the note, so the average itself does not change.
    post(legs("Debit Note", "D-1", "2027-02-01", {entry(kBrenvik, 800, true), entry(kPurchase, 800, false)},
              {line(kLed, 5, 800)}));
    // Dated after the year end: it must stay out of the closing figures and count in the next
    // rollover instead.
    post(legs("Sales", "S-3", "2027-04-05", {entry(kCash, 900, true), entry(kSales, 900, false)},
              {line(kRice, 1, 900)}));
    // Dated before the year start, so its 100 belongs neither to the year's expenses nor to the
    // cash balance carried forward.
    post(legs("Payment", "Y-0", "2026-03-20", {entry(kRoundOff, 100, true), entry(kCash, 100, false)}));

    // Read before the rollover, to compare with the same reports afterwards. Closing a year must
    // not change what the company has in the bank or owes.
    auto stats_before = db_->get_company_stats(1);
    auto bank_before = db_->get_brs_report(1, kBank);
    ASSERT_TRUE(stats_before.ok() && bank_before.ok());

    JsonValue r = rollover();
    // Sales 25,000 and interest 1,400 less purchases 14,800 and round off
    // 250, less the fall in stock value from 45,000 to 40,950.
    EXPECT_DOUBLE_EQ(r["transferred_net_profit"].get<double>(), 7300.0);
    EXPECT_EQ(r["ledgers_carried_forward"], 16);
    // Goods are counted by item, so the number stays at 2 although several vouchers moved each of
    // them.
    EXPECT_EQ(r["stock_items_revalued"], 2);

    // Rice: 45 left at 600. LEDs: 90 left at (15,000 + 3,600) / 120.
    auto items = db_->get_stock_items(1);
    ASSERT_TRUE(items.ok());
    EXPECT_DOUBLE_EQ((*items)[0].opening_qty, 45);
    EXPECT_DOUBLE_EQ((*items)[0].opening_rate, 600);
    EXPECT_DOUBLE_EQ((*items)[0].opening_val, 27000);
    EXPECT_DOUBLE_EQ((*items)[1].opening_qty, 90);
    EXPECT_DOUBLE_EQ((*items)[1].opening_rate, 155);
    EXPECT_DOUBLE_EQ((*items)[1].opening_val, 13950);
    // The stock ledger carries exactly the stock items' closing value.
    EXPECT_DOUBLE_EQ(opening(kStockLedger), 27000 + 13950);

    // Openings with debits positive. Cash shows which vouchers count: 25,400 + 5,000 - 250 - 3,000
    // + 1,000 = 28,150, without S-3 and Y-0. Reserves take 5,000 from the journal and the result
    // of 7,300, giving a credit of 12,300. Income and expense ledgers start the new year at zero.
    struct Carried {
        int64_t ledger;
        double signed_opening;
    };
    const Carried carried[] = {
        {kCapital, -215000}, {kCash, 28150},      {kBank, 158840},  {kCgst, -720},    {kSgst, -720},
        {kDebtor, 3600},     {kTorvane, 0},       {kBrenvik, -2800}, {reserves, -12300}, {kSales, 0},
        {kPurchase, 0},      {kRoundOff, 0},      {interest, 0},
    };
    for (const auto& c : carried) EXPECT_NEAR(opening(c.ledger), c.signed_opening, 0.001) << "ledger " << c.ledger;
    EXPECT_EQ(raw_int(path_, "SELECT is_debit FROM ledgers WHERE id = 13"), 1);  // a zero closing is a debit of 0
    EXPECT_EQ(raw_int(path_, "SELECT is_debit FROM ledgers WHERE id = 9"), 0);   // revenue keeps its side

    // The new year's openings balance to the paisa.
    EXPECT_EQ(raw_int(path_, "SELECT CAST(ROUND(SUM(CASE WHEN is_debit = 1 THEN opening_balance ELSE "
                             "-opening_balance END) * 100) AS INTEGER) FROM ledgers WHERE company_id = 1"),
              0);

    // Nothing is counted twice on top of the carried openings.
    auto stats_after = db_->get_company_stats(1);
    // The vouchers of the closed year are still stored. A report that added them to the new
    // openings would count them twice, and the comparisons below would show it.
    auto bank_after = db_->get_brs_report(1, kBank);
    ASSERT_TRUE(stats_after.ok() && bank_after.ok());
    // The new year's voucher was not the closed year's; now it is this year's.
    EXPECT_DOUBLE_EQ(stats_before->cash_in_hand, 28150);
    // The 900 is S-3, which lies inside the current year now that the start has moved.
    EXPECT_DOUBLE_EQ(stats_after->cash_in_hand, 28150 + 900);
    EXPECT_DOUBLE_EQ(stats_after->bank_balance, stats_before->bank_balance);
    EXPECT_DOUBLE_EQ(stats_after->total_debtors, stats_before->total_debtors);
    EXPECT_DOUBLE_EQ(stats_after->total_creditors, stats_before->total_creditors);
    EXPECT_DOUBLE_EQ(bank_after->balance_as_per_company_books, bank_before->balance_as_per_company_books);
    EXPECT_DOUBLE_EQ(bank_after->balance_as_per_bank, bank_before->balance_as_per_bank);

    // The next rollover counts only the new year's voucher (and stock).
    JsonValue next = rollover();
    EXPECT_EQ(next["closed_fy"], "2027-2028");
    EXPECT_DOUBLE_EQ(opening(kCash), 28150 + 900);
    // S-3 took one rice at 600, leaving 44. The LEDs did not move and keep their 13,950.
    EXPECT_NEAR(opening(kStockLedger), 44 * 600 + 13950, 0.001);
    // The sale of 900 less the 600 that left stock gives 300. Anything counted again from the
    // closed year would show up here.
    EXPECT_DOUBLE_EQ(next["transferred_net_profit"].get<double>(), 900 - 600);
    EXPECT_EQ(raw_int(path_, "SELECT CAST(ROUND(SUM(CASE WHEN is_debit = 1 THEN opening_balance ELSE "
                             "-opening_balance END) * 100) AS INTEGER) FROM ledgers WHERE company_id = 1"),
              0);
}

// Debits are positive in new_opening, so a credit of 10,000 less a loss of 25,000 becomes a debit
// of 15,000: the ledger may change sides. A profit of 5,000 on the same credit gives -15,000.
TEST_F(YearEndTest, ReservesLedger) {
    struct Case {
        const char* what;
        std::optional<double> reserves_opening;  // credit; none: no reserves ledger
        double income, expenses;
        double new_opening;  // signed, credit negative
        double transferred;
    };
    const Case cases[] = {
        {"loss with no reserves ledger", std::nullopt, 50000, 80000, 30000, -30000},
        {"loss larger than the reserves", 10000, 0, 25000, 15000, -25000},
        {"profit added to the reserves", 10000, 8000, 3000, -15000, 5000},
    };
    for (const auto& c : cases) {
        TempDir dir;
        auto opened = Database::open(dir.file("books.sqlite"));
        ASSERT_TRUE(opened.ok());
        // The helpers work on the members, so db_ and path_ are both pointed at this case's own
        // database.
        db_ = *opened;
        path_ = dir.file("books.sqlite");
        // Tests whether a figure is present, not whether it is above zero. Without one the
        // rollover has to make the ledger itself.
        if (c.reserves_opening) add_ledger("Retained Earnings", "Reserves & Surplus", *c.reserves_opening, false);
        if (c.income > 0) post(legs("Sales", "S-1", "2026-05-01", {entry(kCash, c.income, true), entry(kSales, c.income, false)}));
        if (c.expenses > 0)
            post(legs("Payment", "Y-1", "2026-05-02",
                      {entry(kRoundOff, c.expenses, true), entry(kBank, c.expenses, false)}));
        JsonValue r = rollover();
        EXPECT_DOUBLE_EQ(r["transferred_net_profit"].get<double>(), c.transferred) << c.what;
        // An existing ledger in the reserves group is used under its own name. Otherwise one named
        // after the group is expected.
        const std::string name = c.reserves_opening ? "Retained Earnings" : "Reserves & Surplus";
        EXPECT_DOUBLE_EQ(opening_of(name), c.new_opening) << c.what;
        // Counting both names shows that no second reserves ledger was made next to "Retained
        // Earnings".
        EXPECT_EQ(raw_int(path_, "SELECT COUNT(*) FROM ledgers WHERE name IN ('Reserves & Surplus', 'Retained Earnings')"),
                  1)
            << c.what;
        // Lets go of the database before the temporary directory is removed at the end of this
        // pass.
        db_.reset();
    }
}

TEST_F(YearEndTest, RevenueOpeningsAndCancelledBalances) {
    // An income opening is part of the result; a ledger whose movements
    // cancel its opening carries a debit of zero.
    const int64_t commission = add_ledger("Commission Earned", "Indirect Incomes", 5000, false);
    // Cash is raised by 5,000 to match the commission's credit opening. The payment below then
    // moves exactly this 30,000 to the bank and leaves cash at zero.
    raw_exec(path_, "UPDATE ledgers SET opening_balance = 30000 WHERE id = 2");
    post(legs("Payment", "Y-1", "2026-05-02", {entry(kBank, 30000, true), entry(kCash, 30000, false)}));
    JsonValue r = rollover();
    EXPECT_DOUBLE_EQ(r["transferred_net_profit"].get<double>(), 5000);
    EXPECT_DOUBLE_EQ(opening(commission), 0);
    EXPECT_DOUBLE_EQ(opening(kCash), 0);
    EXPECT_EQ(raw_int(path_, "SELECT is_debit FROM ledgers WHERE id = 2"), 1);
    // With no income posted in the year, the 5,000 is the commission's opening alone. It leaves
    // that ledger and arrives here as a credit, so the books still balance.
    EXPECT_DOUBLE_EQ(opening_of("Reserves & Surplus"), -5000);
}

// Covers a company that has neither the reserves group nor the capital group it would normally be
// placed under.
TEST_F(YearEndTest, ReservesGroupMadeWhenMissing) {
    Company bare = company_named("Bare Books");
    bare.financial_year_from = "2026-04-01";
    auto company = db_->create_company(bare);
    ASSERT_TRUE(company.ok());
    // Foreign keys are switched off so that rows still pointing at these groups cannot stop the
    // delete. The setting belongs to a connection, so it goes in the same call as the delete.
    raw_exec(path_, "PRAGMA foreign_keys = off; DELETE FROM account_groups WHERE company_id = 2 AND name IN "
                    "('Reserves & Surplus', 'Capital Account');");
    rollover(*company);
    // With no capital group left in company 2, the new group is expected under group 1.
    EXPECT_EQ(raw_int(path_, "SELECT parent_id FROM account_groups WHERE company_id = 2 AND name = 'Reserves & Surplus'"),
              1);
    // Joins the ledger to its group and asks for company 2 on both, so a ledger placed in another
    // company's group of the same name would not count.
    EXPECT_EQ(raw_int(path_, "SELECT COUNT(*) FROM ledgers l JOIN account_groups g ON g.id = l.group_id "
                             "WHERE l.company_id = 2 AND l.name = 'Reserves & Surplus' AND g.company_id = 2"),
              1);
}

TEST_F(YearEndTest, FailuresChangeNothing) {
    // Gives the ledgers a movement to carry forward, so openings that were rewritten and not
    // undone would differ from the state taken next.
    post(sales_voucher("S-1", 1000));
    const std::string before = state();

    auto missing = db_->rollover_financial_year(42);
    ASSERT_FALSE(missing.ok());
    EXPECT_EQ(missing.error(), "Query returned no rows");
    EXPECT_EQ(state(), before);

    // A failure after the ledgers were rewritten undoes them too.
    raw_exec(path_, "CREATE TRIGGER refuse_items BEFORE UPDATE ON stock_items BEGIN SELECT RAISE(ABORT, 'items locked'); END;");
    // The trigger blocks stock items only. The rollover can get as far as the ledgers, and has to
    // take those changes back when the items fail.
    auto midway = db_->rollover_financial_year(1);
    ASSERT_FALSE(midway.ok());
    EXPECT_EQ(midway.error(), "items locked");
    EXPECT_EQ(state(), before);
    raw_exec(path_, "DROP TRIGGER refuse_items");
    EXPECT_TRUE(db_->rollover_financial_year(1).ok());
    // Confirms that state() does notice a rollover, without which the equal states above would
    // prove nothing.
    EXPECT_NE(state(), before);
}

// Loads the sample over a company that has been changed, with a second company beside it. Shows
// which fields go back to the sample's values, which are left alone, and that the other company's
// voucher survives.
TEST_F(YearEndTest, SampleLoad) {
    ASSERT_TRUE(db_->create_company(company_named("Other Books")).ok());
    post(other_company_sale(*db_, 2, "X-1", 10));
    Voucher v = sales_voucher("S-1", 1000);
    v.inventory = {line(kRice, 1, 1000)};
    post(v);
    // Ledgers 2, 3 and 12 are the cash, bank and debtor ledgers read back after the load. Cash and
    // bank also get the wrong side, so the signed openings below check the side as well as the
    // amount.
    raw_exec(path_, "UPDATE companies SET name = 'Renamed', state = 'Goa', state_code = '30', gstin = '', "
                    "pincode = '403001' WHERE id = 1; UPDATE ledgers SET opening_balance = 1, is_debit = 0 "
                    "WHERE id IN (2, 3); UPDATE ledgers SET opening_balance = 7 WHERE id = 12;");

    ASSERT_TRUE(db_->load_sample_demo_data(1).ok());
    EXPECT_EQ(raw_int(path_, "SELECT COUNT(*) FROM vouchers WHERE company_id = 1"), 0);
    EXPECT_EQ(raw_int(path_, "SELECT COUNT(*) FROM voucher_entries"), 2);  // company 2's
    EXPECT_EQ(raw_int(path_, "SELECT COUNT(*) FROM inventory_entries"), 0);
    EXPECT_EQ(raw_int(path_, "SELECT COUNT(*) FROM audit_trail"), 2);
    // Name, state, state code and GSTIN are put back, while the pincode keeps the changed value.
    EXPECT_EQ(raw_text(path_, "SELECT name || '|' || state || '|' || state_code || '|' || gstin || '|' || pincode "
                              "FROM companies WHERE id = 1"),
              "Varnel Trading Co. (Sample)|Delhi|07|07AAACV1234F1Z8|403001");
    EXPECT_DOUBLE_EQ(opening(kCash), 25000);
    EXPECT_DOUBLE_EQ(opening(kBank), 150000);
    // Not every opening is restored: the debtor's 7 stays.
    EXPECT_DOUBLE_EQ(opening(kDebtor), 7);

    // Another company may not take the sample name: refused, nothing changes.
    const std::string before = state();
    // Company 1 holds the sample name by now and company names are unique. Company 2 must keep its
    // voucher when the rename fails.
    auto clash = db_->load_sample_demo_data(2);
    ASSERT_FALSE(clash.ok());
    EXPECT_NE(clash.error().find("UNIQUE constraint failed"), std::string::npos) << clash.error();
    EXPECT_EQ(state(), before);
    // An unknown company is accepted and changes nothing, whereas a rollover reports an error for
    // it.
    EXPECT_TRUE(db_->load_sample_demo_data(42).ok());
    EXPECT_EQ(state(), before);
}

// The clean reset removes the company's vouchers and audit rows and sets its openings to zero, but
// keeps the ledgers and stock items themselves. Company 2 is there to show that the deletes are
// limited to one company.
TEST_F(YearEndTest, CleanReset) {
    ASSERT_TRUE(db_->create_company(company_named("Other Books")).ok());
    post(other_company_sale(*db_, 2, "X-1", 10));
    Voucher v = sales_voucher("S-1", 1000);
    v.inventory = {line(kRice, 1, 1000)};
    post(v);

    ASSERT_TRUE(db_->reset_to_clean_company(1, "Fresh Start", "Kerala", "32", "").ok());
    EXPECT_EQ(raw_int(path_, "SELECT COUNT(*) FROM vouchers WHERE company_id = 1"), 0);
    EXPECT_EQ(raw_int(path_, "SELECT COUNT(*) FROM inventory_entries"), 0);
    EXPECT_EQ(raw_int(path_, "SELECT COUNT(*) FROM audit_trail WHERE company_id = 1"), 0);
    EXPECT_EQ(raw_int(path_, "SELECT COUNT(*) FROM audit_trail WHERE company_id = 2"), 1);
    EXPECT_EQ(raw_int(path_, "SELECT COUNT(*) FROM ledgers WHERE company_id = 1 AND opening_balance <> 0"), 0);
    // With a zero opening the side has no effect on the sums, but it is kept as it was, here a
    // credit.
    EXPECT_EQ(raw_int(path_, "SELECT is_debit FROM ledgers WHERE id = 1"), 0);  // sides stay
    EXPECT_EQ(raw_int(path_, "SELECT COUNT(*) FROM stock_items WHERE company_id = 1 AND "
                             "(opening_qty <> 0 OR opening_rate <> 0 OR opening_val <> 0)"),
              0);
    EXPECT_EQ(raw_int(path_, "SELECT COUNT(*) FROM stock_items WHERE company_id = 1"), 2);  // masters stay
    // The GSTIN is empty because an empty one was passed in. The year start is not among the
    // arguments and stays as it was.
    EXPECT_EQ(raw_text(path_, "SELECT name || '|' || state || '|' || state_code || '|' || gstin || '|' || "
                              "financial_year_from FROM companies WHERE id = 1"),
              "Fresh Start|Kerala|32||2026-04-01");

    const std::string before = state();
    // Takes company 2's name, so the unique rule refuses it, and the company keeps the name from
    // the first reset.
    auto clash = db_->reset_to_clean_company(1, "Other Books", "Delhi", "07", "");
    ASSERT_FALSE(clash.ok());
    EXPECT_NE(clash.error().find("UNIQUE constraint failed"), std::string::npos) << clash.error();
    EXPECT_EQ(state(), before);
}

}  // namespace
}  // namespace zelvora::testing
