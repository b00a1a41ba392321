// The reports read the books with grouped statements (one per report part,
// not one per ledger, item, bill or month). Over a random book they must
// give exactly what the plain row-by-row reading gives.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <map>
#include <tuple>
#include <random>
#include <unordered_map>

#include "books_fixture.h"
#include "db/sqlite.h"
#include "models/json.h"
#include "models/money.h"
#include "reports/reports.h"

namespace zelvora::testing {
namespace {

// The company's financial year, both ends, and accounting vouchers only.
#define FY_START "(SELECT financial_year_from FROM companies WHERE id = 1)"
// A condition to paste after "AND" in a query that names the vouchers table v. It begins and ends
// with a space, so neighbouring string literals join up without running words together. The end
// date is worked out from left to right: 2026-04-01 plus a year is 2027-04-01, less a day is
// 2027-03-31, and BETWEEN includes both ends.
#define IN_YEAR " v.date BETWEEN " FY_START " AND date(" FY_START ", '+1 year', '-1 day') " \
    "AND v.voucher_type NOT IN ('Sales Order', 'Purchase Order', 'Memorandum') "

// A book of 240 generated vouchers, with the helpers that read it back by direct SQL. Each test
// builds its expected result from simple queries or loops and compares it with the report, so no
// expected total is tied to the generated amounts.
class RandomBook : public BooksTest {
protected:
    void SetUp() override {
        BooksTest::SetUp();
        // The fixed seed makes a failure repeatable with the same standard library. The
        // distributions may draw other values with another library, so tests should not rely on
        // particular generated amounts.
        std::mt19937 rng(20261014);
        // The list must not be empty, since size() - 1 would wrap around. Each call also advances
        // the shared generator, so adding or moving one changes the rest of the book.
        auto pick = [&](const auto& v) { return v[std::uniform_int_distribution<size_t>(0, v.size() - 1)(rng)]; };
        // Draws a whole number of paise and divides by 100, so an amount never has more than two
        // decimals.
        auto money_between = [&](int lo, int hi) {
            return std::uniform_int_distribution<int>(lo * 100, hi * 100)(rng) / 100.0;
        };

        // The inner call runs first and supplies the parent id, which puts Key Accounts two levels
        // below Sundry Debtors. A report that looked only at a ledger's own group would miss these
        // customers.
        int64_t deep_debtors = add_group("Key Accounts", add_group("North Debtors", group_id("Sundry Debtors")));
        int64_t deep_sales = add_group("Online", add_group("Retail Sales", group_id("Sales Accounts")));
        int64_t deep_banks = add_group("Branch Banks", group_id("Bank Accounts"));
        int64_t expenses = add_group("Office Costs", group_id("Indirect Expenses"));
        for (int i = 0; i < 8; ++i)
            customers_.push_back(add_ledger("Customer " + std::to_string(i),
                                            i % 2 ? deep_debtors : group_id("Sundry Debtors"), i * 100.5, true));
        for (int i = 0; i < 4; ++i)
            suppliers_.push_back(add_ledger("Supplier " + std::to_string(i), group_id("Sundry Creditors"), i * 75.25, false));
        std::vector<int64_t> sales = {kSales, add_ledger("Online Sales", deep_sales)};
        // This opening balance and those of the customers and suppliers do not cancel out: 2814 +
        // 1234.56 - 451.50 leaves 3597.06 too much on the debit side. That excess is what produces
        // the suspense row in the trial balance test.
        std::vector<int64_t> banks = {kCash, kStateBank, add_ledger("Branch Bank", deep_banks, 1234.56, true)};
        std::vector<int64_t> costs = {add_ledger("Rent", expenses), add_ledger("Wages", group_id("Direct Expenses"))};
        std::vector<int64_t> items = {kRice, kTubeLight};
        for (int i = 0; i < 4; ++i) items.push_back(add_item("Item " + std::to_string(i), i * 3.0, 10.0 + i));

        // The two earliest months and the last one lie outside the financial year, so the book
        // holds vouchers that the reports have to leave out.
        const std::vector<std::string> dates_from = {"2025-11-", "2026-02-", "2026-04-", "2026-06-", "2026-09-",
                                                     "2026-12-", "2027-03-", "2027-05-"};
        std::vector<std::string> sale_numbers, purchase_numbers;
        for (int n = 0; n < 240; ++n) {
            // The day runs from 10 to 28, so it always has two digits and exists in February too.
            std::string date = pick(dates_from) + std::to_string(10 + n % 19);
            std::string num = std::to_string(n);
            int kind = std::uniform_int_distribution<int>(0, 9)(rng);
            double amount = money_between(10, 5000);
            // Rounded to whole paise before posting, so the party's line, amount + tax, matches
            // the other lines: 10.01 gives a tax of 1.80, not 1.8018.
            double tax = Money::from_rupees(amount * 0.18).rupees();
            if (kind <= 2) {  // sales, orders and notes with stock lines
                const char* type = kind == 0 ? "Sales" : kind == 1 ? "Sales Order" : "Debit Note";
                std::optional<int64_t> party;
                // When n is a multiple of 9 there is no party and the debit goes to cash, giving
                // sales that must not appear among the receivables.
                if (n % 9) party = pick(customers_);
                post(type, "S-" + num, date, party,
                     {dr(party.value_or(kCash), amount + tax), cr(pick(sales), amount), cr(kIgst, tax)},
                     {{pick(items), static_cast<double>(1 + n % 7), amount}});
                // Orders are left out, but debit notes are kept, as are numbers of cash sales and
                // of vouchers outside the year. A later receipt picks from this list for any
                // customer, so its reference may name nothing that customer owes; its amount then
                // has to stay on account.
                if (kind != 1) sale_numbers.push_back("S-" + num);
            } else if (kind <= 4) {
                const char* type = kind == 3 ? "Purchase" : "Credit Note";
                int64_t party = pick(suppliers_);
                post(type, "P-" + num, date, party, {dr(kPurchase, amount), dr(kIgst, tax), cr(party, amount + tax)},
                     {{pick(items), static_cast<double>(1 + n % 5), amount}});
                purchase_numbers.push_back("P-" + num);
            } else if (kind <= 6) {  // receipts against bills, on account, or with a padded reference
                int64_t party = pick(customers_);
                // "Agst Ref" is listed twice, so about half of the receipts ask to be set against
                // a bill.
                std::string ref_type = pick(std::vector<std::string>{"Agst Ref", "On Account", "Agst Ref", "New Ref"});
                std::optional<std::string> ref;
                // A space goes in front when n is a multiple of 4 and a tab behind when it is a
                // multiple of 3, so voucher 12 gets both. The reference matches its bill only if
                // the report trims it. Until a first sale number exists, the reference stays
                // unset.
                if (ref_type == "Agst Ref" && !sale_numbers.empty())
                    ref = (n % 4 ? "" : " ") + pick(sale_numbers) + (n % 3 ? "" : "\t");
                post("Receipt", "R-" + num, date, party, {dr(pick(banks), amount), cr(party, amount, ref_type, ref)});
            } else if (kind == 7) {
                int64_t party = pick(suppliers_);
                std::optional<std::string> ref;
                // Only odd vouchers can carry a reference; the others pay the supplier on account.
                if (!purchase_numbers.empty() && n % 2) ref = pick(purchase_numbers);
                post("Payment", "PY-" + num, date, party,
                     {dr(party, amount, ref ? "Agst Ref" : "On Account", ref), cr(pick(banks), amount)});
            } else if (kind == 8) {
                post("Journal", "J-" + num, date, std::nullopt, {dr(pick(costs), amount), cr(pick(banks), amount)});
            } else {
                const char* type = n % 2 ? "Receipt Note" : "Delivery Note";
                // Only one rupee goes through the ledgers while the stock line carries the full
                // amount, so a stock value taken from the ledger entries would not match the one
                // taken from the stock lines.
                post(type, "N-" + num, date, std::nullopt, {dr(kCash, 1), cr(kSales, 1)},
                     {{pick(items), static_cast<double>(2 + n % 3), amount}});
            }
        }
    }

    // Runs `sql` with the parameters and maps every row.
    template <class T, class... P>
    std::vector<T> rows(const char* sql, std::function<T(sqlite::RowReader&)> map, const P&... params) {
        // A failed query is recorded as a test failure and comes back as an empty list, so callers
        // that take the first element depend on the query finding a row.
        return db().with_connection([&](sqlite3* c) {
            auto st = sqlite::Statement::prepare(c, sql);
            EXPECT_TRUE(st.ok()) << (st.ok() ? "" : st.error());
            st->bind_all(params...);
            auto all = sqlite::query_all<T>(*st, map);
            EXPECT_TRUE(all.ok()) << (all.ok() ? "" : all.error());
            return all.ok() ? *all : std::vector<T>{};
        });
    }

    // Returns the first row's two numbers, or two zeros if there is no row. Queries that need one
    // value select 0.0 as the second. They sum with TOTAL, which in SQLite gives 0.0 over no rows
    // where SUM gives NULL, so a ledger without entries needs no special case.
    std::pair<double, double> two(const char* sql, auto... params) {
        auto r = rows<std::pair<double, double>>(sql, [](sqlite::RowReader& rr) {
            std::pair<double, double> p;
            rr >> p.first >> p.second;
            return p;
        }, params...);
        return r.empty() ? std::pair<double, double>{} : r[0];
    }

    std::vector<int64_t> customers_, suppliers_;
};

TEST_F(RandomBook, TrialBalanceEqualsOneQueryPerLedger) {
    struct L {
        int64_t id;
        std::string name, group;
        double opening;
        int64_t is_debit;
    };
    // The order must be the report's own, because the rows are later compared by position.
    auto ledgers = rows<L>(
        "SELECT l.id, l.name, g.name, l.opening_balance, l.is_debit FROM ledgers l "
        "JOIN account_groups g ON g.id = l.group_id WHERE l.company_id = 1 ORDER BY g.nature, g.name, l.name",
        [](sqlite::RowReader& r) {
            L l;
            r >> l.id >> l.name >> l.group >> l.opening >> l.is_debit;
            return l;
        });
    std::vector<TrialBalanceRow> expected;
    double debit_openings = 0, credit_openings = 0;
    for (const auto& l : ledgers) {
        auto [d, c] = two("SELECT TOTAL(CASE WHEN e.is_debit = 1 THEN e.amount END), "
                          "TOTAL(CASE WHEN e.is_debit = 0 THEN e.amount END) FROM voucher_entries e "
                          "JOIN vouchers v ON v.id = e.voucher_id WHERE e.ledger_id = ?1 AND v.company_id = 1 "
                          "AND" IN_YEAR, l.id);
        (l.is_debit ? debit_openings : credit_openings) += l.opening;
        (l.is_debit ? d : c) += l.opening;
        // The limit is below one paisa, so it drops only ledgers whose two sides cancel apart from
        // floating-point residue.
        if (std::fabs(d - c) <= 0.001) continue;
        expected.push_back({l.group, l.name, d >= c ? Money::from_rupees(d - c).rupees() : 0.0, d >= c ? 0.0 : Money::from_rupees(c - d).rupees()});
    }
    // If the opening balances do not agree, the difference gets a row of its own on the lighter
    // side. Here the debits are 3597.06 larger, so the row stands in the credit column and evens
    // out the totals.
    double x = debit_openings - credit_openings;
    if (std::fabs(x) > 0.001)
        expected.push_back({"Suspense Account", "Diff. in Opening Balances", x < 0 ? Money::from_rupees(-x).rupees() : 0.0,
                            x > 0 ? Money::from_rupees(x).rupees() : 0.0});

    auto tb = Reports::get_trial_balance(db(), 1);
    ASSERT_TRUE(tb.ok()) << tb.error();
    // Makes sure the comparison covers a real list; two empty lists would also be equal.
    ASSERT_GT(expected.size(), 15u);
    // Comparing the JSON text checks all rows, their fields and their order at once, and prints
    // both lists if they differ.
    EXPECT_EQ(to_json(tb->rows), to_json(expected));
    double total_debit = 0, total_credit = 0;
    for (const auto& r : expected) total_debit += r.debit, total_credit += r.credit;
    EXPECT_DOUBLE_EQ(tb->total_debit, Money::from_rupees(total_debit).rupees());
    EXPECT_DOUBLE_EQ(tb->total_credit, Money::from_rupees(total_credit).rupees());
}

TEST_F(RandomBook, StockFiguresEqualTwoQueriesPerItem) {
    struct Item {
        int64_t id;
        std::string name;
        double q0, r0;
    };
    auto items = rows<Item>("SELECT s.id, s.name, s.opening_qty, s.opening_rate FROM stock_items s "
                            "JOIN units u ON u.id = s.unit_id WHERE s.company_id = 1 ORDER BY s.name",
                            [](sqlite::RowReader& r) {
                                Item i;
                                r >> i.id >> i.name >> i.q0 >> i.r0;
                                return i;
                            });
    std::vector<StockSummaryRow> expected;
    double closing_stock = 0;
    for (const auto& item : items) {
        // The kinds of voucher that bring stock in. Orders are already excluded by the year
        // condition, and the kinds that take stock out are in the next query, where only the
        // quantity matters because outgoing goods do not change the rate.
        auto [qi, ai] = two("SELECT TOTAL(ie.quantity), TOTAL(ie.amount) FROM inventory_entries ie "
                            "JOIN vouchers v ON v.id = ie.voucher_id WHERE ie.stock_item_id = ?1 AND" IN_YEAR
                            " AND v.voucher_type IN ('Purchase', 'Receipt Note', 'Credit Note', 'Rejections In', "
                            "'Material In')", item.id);
        auto [qo, unused] = two("SELECT TOTAL(ie.quantity), 0.0 FROM inventory_entries ie "
                                "JOIN vouchers v ON v.id = ie.voucher_id WHERE ie.stock_item_id = ?1 AND" IN_YEAR
                                " AND v.voucher_type IN ('Sales', 'Delivery Note', 'Debit Note', 'Rejections Out', "
                                "'Material Out')", item.id);
        // A weighted average over the opening stock and what came in. With 100 pieces at 150 and
        // 40 more for 4800, the rate is 19800 / 140, about 141.43. With no quantity at all there
        // is nothing to average, so the opening rate stands in and the division by zero is
        // avoided.
        double q = item.q0 + qi;
        double rate = q > 0 ? (item.q0 * item.r0 + ai) / q : (item.r0 > 0 ? item.r0 : 0);
        // The book may send out more than it ever held. Such an item closes at zero, so it cannot
        // pull the total stock value below zero.
        double closing = std::max(q - qo, 0.0);
        // Each item is rounded to paise before it is added; rounding only the sum could differ
        // from the report by a paisa.
        closing_stock += Money::from_rupees(closing * rate).rupees();
        auto hsn = rows<std::string>("SELECT COALESCE(hsn_sac, '') FROM stock_items WHERE id = ?1",
                                     [](sqlite::RowReader& r) {
                                         std::string s;
                                         r >> s;
                                         return s;
                                     }, item.id);
        auto unit = rows<std::string>("SELECT u.symbol FROM stock_items s JOIN units u ON u.id = s.unit_id "
                                      "WHERE s.id = ?1", [](sqlite::RowReader& r) {
                                          std::string s;
                                          r >> s;
                                          return s;
                                      }, item.id);
        expected.push_back({item.name, hsn[0], unit[0], item.q0, qi, qo, closing, Money::from_rupees(closing * rate).rupees()});
    }
    auto summary = Reports::get_stock_summary(db(), 1);
    ASSERT_TRUE(summary.ok()) << summary.error();
    EXPECT_EQ(to_json(*summary), to_json(expected));
    auto pnl = Reports::get_pnl(db(), 1);
    ASSERT_TRUE(pnl.ok()) << pnl.error();
    EXPECT_DOUBLE_EQ(pnl->closing_stock, Money::from_rupees(closing_stock).rupees());
}

// Each party (a ledger under the debtors or creditors, at any depth) stands
// once, on the side of its balance: its open bills and its on-account line
// add up to its balance, read here row by row; every open bill is one of
// its own invoices, open for no more than the invoice's amount; the totals
// are the sums by side, as the side panel has them.
TEST_F(RandomBook, OpenBillsAndOnAccountAddUpToEachPartysBalanceOnOneSide) {
    // Names the cash ledger as the party of a sale. Cash is neither a debtor nor a creditor, so
    // the check on other ledgers below must find it absent from both lists.
    post("Sales", "S-CASH", "2026-06-01", kCash, {dr(kCash, 50), cr(kSales, 50)});
    struct L {
        int64_t id;
        std::string name;
        int64_t group;
        double opening;
        int64_t is_debit;
    };
    auto ledgers = rows<L>("SELECT l.id, l.name, l.group_id, l.opening_balance, l.is_debit FROM ledgers l "
                           "WHERE l.company_id = 1", [](sqlite::RowReader& r) {
                               L l;
                               r >> l.id >> l.name >> l.group >> l.opening >> l.is_debit;
                               return l;
                           });
    auto groups = rows<std::pair<int64_t, std::pair<std::string, std::optional<int64_t>>>>(
        "SELECT id, name, parent_id FROM account_groups WHERE company_id = 1", [](sqlite::RowReader& r) {
            std::pair<int64_t, std::pair<std::string, std::optional<int64_t>>> p;
            r >> p.first >> p.second.first >> p.second.second;
            return p;
        });
    std::unordered_map<int64_t, std::pair<std::string, std::optional<int64_t>>> tree(groups.begin(), groups.end());
    // Climbs from a group through its parents until it meets one of the two headings. A ledger in
    // Key Accounts gets there by way of North Debtors. The limit of 50 steps ends the climb even
    // if the parents form a loop.
    auto is_party = [&](int64_t g) {
        for (int depth = 0; depth < 50 && tree.count(g); ++depth) {
            if (tree[g].first == "Sundry Debtors" || tree[g].first == "Sundry Creditors") return true;
            if (!tree[g].second) break;
            g = *tree[g].second;
        }
        return false;
    };

    auto report = Reports::get_outstandings(db(), 1);
    ASSERT_TRUE(report.ok()) << report.error();
    std::unordered_map<std::string, int64_t> listed;  // party -> debit-positive paise
    std::unordered_map<std::string, int> sides;       // party -> bit per side
    int64_t receivable = 0, payable = 0;
    for (int side = 0; side < 2; ++side)
        for (const auto& b : side ? report->payables : report->receivables) {
            // Whole paise let the sums below be compared exactly, without floating-point
            // tolerance.
            const int64_t paise = Money::from_rupees(b.amount).paise();
            EXPECT_GT(paise, 0);
            listed[b.party_name] += side ? -paise : paise;
            // Receivables set bit 1 and payables bit 2, so a value of 3 means that the party
            // appears on both sides.
            sides[b.party_name] |= 1 << side;
            (side ? payable : receivable) += paise;
            // Id 0 marks the on-account line, which has no single invoice to compare with.
            if (b.id == 0) continue;
            // An open bill is the party's own invoice, open for no more than its amount.
            auto invoice = two("SELECT TOTAL(e.amount), COUNT(*) FROM voucher_entries e JOIN vouchers v ON v.id = e.voucher_id "
                               "JOIN ledgers l ON l.id = e.ledger_id WHERE v.id = ?1 AND l.name = ?2 "
                               "AND v.voucher_type IN ('Sales', 'Purchase')", b.id, b.party_name);
            EXPECT_GE(invoice.second, 1) << b.voucher_number;
            EXPECT_LE(paise, Money::from_rupees(invoice.first).paise()) << b.voucher_number;
        }
    size_t parties = 0;
    for (const auto& l : ledgers) {
        if (!is_party(l.group)) {
            EXPECT_EQ(listed.count(l.name), 0u) << l.name;
            continue;
        }
        ++parties;
        auto moved = two("SELECT TOTAL(CASE WHEN e.is_debit = 1 THEN e.amount ELSE -e.amount END), 0.0 "
                         "FROM voucher_entries e JOIN vouchers v ON v.id = e.voucher_id "
                         "WHERE e.ledger_id = ?1 AND v.company_id = 1 AND" IN_YEAR, l.id);
        const int64_t balance = Money::from_rupees(l.is_debit ? l.opening : -l.opening).paise() +
                                Money::from_rupees(moved.first).paise();
        // Indexing the map gives 0 for a party the report does not list, so a missing party passes
        // only if its balance really is zero.
        EXPECT_EQ(listed[l.name], balance) << l.name;
        EXPECT_NE(sides[l.name], 3) << l.name << " stands on both sides";
    }
    // These lower bounds keep the loops above from passing on a nearly empty report.
    ASSERT_GT(parties, 10u);
    EXPECT_GT(report->receivables.size(), 3u);
    EXPECT_GT(report->payables.size(), 1u);
    EXPECT_EQ(Money::from_rupees(report->total_receivable).paise(), receivable);
    EXPECT_EQ(Money::from_rupees(report->total_payable).paise(), payable);
    // The company statistics are read by a separate call and must give the same two totals.
    auto stats = db().get_company_stats(1);
    ASSERT_TRUE(stats.ok()) << stats.error();
    EXPECT_DOUBLE_EQ(stats->total_debtors, report->total_receivable);
    EXPECT_DOUBLE_EQ(stats->total_creditors, report->total_payable);
    DashboardReport d = Reports::get_dashboard(db(), 1);
    EXPECT_DOUBLE_EQ(d.receivables_payables.total_receivables, report->total_receivable);
    EXPECT_DOUBLE_EQ(d.receivables_payables.total_payables, report->total_payable);
}

// The bills themselves, not only their totals: the report reads the rows
// in whatever order its index gives; the plain reading here takes them one
// by one in the order they were entered and settles each party by hand.
TEST_F(RandomBook, OpenBillsEqualThePlainSettlementRowByRow) {
    // Two lines of one party in one voucher, a reference and a plain line
    // in one receipt, and a reference naming what an earlier one left over.
    const int64_t two_lines = add_ledger("Two Lines", group_id("Sundry Debtors"));
    // Traced by hand: the receipt's referenced 30 comes off the first line, 100 to 70, and its
    // plain 60 then takes the oldest debit down to 10. The second line keeps its 50.
    post("Sales", "S-TWO", "2026-05-02", two_lines, {dr(two_lines, 100), dr(two_lines, 50), cr(kSales, 150)});
    post("Receipt", "R-MIX", "2026-05-03", two_lines,
         {dr(kCash, 90), cr(two_lines, 30, "Agst Ref", std::string("S-TWO")), cr(two_lines, 60)});
    // No voucher is numbered S-NONE, so the whole 9000 stays open under the receipt's own number.
    // The journal after it names R-OVER and takes 25 from that remainder, leaving 8975 for the
    // general settlement.
    post("Receipt", "R-OVER", "2026-05-04", customers_[2],
         {dr(kCash, 9000), cr(customers_[2], 9000, "Agst Ref", std::string("S-NONE"))});
    post("Journal", "J-BACK", "2026-05-05", customers_[2],
         {dr(customers_[2], 25, "Agst Ref", std::string("R-OVER")), cr(kCash, 25)});

    // One open amount of a party. The side is kept in debit, so left is a positive number of paise
    // that settlement reduces to zero; bill tells a sales or purchase line from one that can only
    // be reported on account.
    struct Line {
        int64_t voucher = 0, entry = 0;
        std::string number, date;
        bool debit = true, bill = false;
        int64_t left = 0;
    };
    // Lines that name a bill wait in against with their trimmed reference, apart from the open
    // lines, because they are settled first.
    struct Party {
        std::string name;
        std::vector<Line> lines;
        std::vector<std::pair<Line, std::string>> against;
    };
    std::map<int64_t, Party> parties;
    for (const auto& [id, name] : rows<std::pair<int64_t, std::string>>(
             "SELECT l.id, l.name FROM ledgers l JOIN account_groups g ON g.id = l.group_id WHERE l.company_id = 1 "
             "AND (g.name IN ('Sundry Debtors', 'Sundry Creditors') OR g.name IN ('North Debtors', 'Key Accounts'))",
             [](sqlite::RowReader& r) {
                 std::pair<int64_t, std::string> p;
                 r >> p.first >> p.second;
                 return p;
             })) {
        parties[id].name = name;
        auto opening = two("SELECT CASE WHEN is_debit = 1 THEN opening_balance ELSE -opening_balance END, 0.0 "
                           "FROM ledgers WHERE id = ?1", id);
        const int64_t o = Money::from_rupees(opening.first).paise();
        // The opening balance is dated the day before the year starts, so it sorts ahead of all
        // entries and is settled first. It is not a bill, so what remains of it counts as on
        // account.
        if (o) parties[id].lines.push_back(Line{0, 0, "", "2026-03-31", o > 0, false, std::abs(o)});
    }
    struct Row {
        int64_t ledger, entry, is_debit, voucher;
        double amount;
        std::optional<std::string> ref_type, ref;
        std::string type, number, date;
    };
    // The order by entry id matters: references are worked off in this sequence, and one may name
    // what an earlier one left over.
    auto entries = rows<Row>(
        "SELECT e.ledger_id, e.id, e.is_debit, v.id, e.amount, e.bill_ref_type, e.bill_ref_no, v.voucher_type, "
        "v.voucher_number, v.date FROM voucher_entries e JOIN vouchers v ON v.id = e.voucher_id "
        "WHERE v.company_id = 1 AND" IN_YEAR "ORDER BY e.id", [](sqlite::RowReader& r) {
            Row x;
            r >> x.ledger >> x.entry >> x.is_debit >> x.voucher >> x.amount >> x.ref_type >> x.ref >> x.type >>
                x.number >> x.date;
            return x;
        });
    // Undoes the padding added in SetUp, turning " S-12" with a trailing tab into "S-12". The cast
    // is needed because isspace is undefined for negative char values.
    auto trimmed = [](std::string s) {
        while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back()))) s.pop_back();
        while (!s.empty() && std::isspace(static_cast<unsigned char>(s.front()))) s.erase(s.begin());
        return s;
    };
    for (const auto& e : entries) {
        auto p = parties.find(e.ledger);
        const int64_t paise = Money::from_rupees(e.amount).paise();
        if (p == parties.end() || paise == 0) continue;
        // A negative amount counts on the opposite side: a debit of -50 becomes a credit of 50,
        // which keeps left positive.
        Line l{e.voucher, e.entry, e.number, e.date, (e.is_debit == 1) == (paise > 0),
               e.type == "Sales" || e.type == "Purchase", std::abs(paise)};
        // A line marked "Agst Ref" whose reference is missing or blank has nothing to match and is
        // treated as a plain line.
        if (e.ref_type == "Agst Ref" && e.ref && !trimmed(*e.ref).empty()) {
            l.bill = false;
            p->second.against.emplace_back(l, trimmed(*e.ref));
        } else {
            p->second.lines.push_back(l);
        }
    }

    // ISO dates sort correctly as text, and the voucher id decides within a day. Lines of one
    // voucher compare equal, so the sorts have to be stable to keep them in entry order.
    auto older = [](const Line& a, const Line& b) { return std::tie(a.date, a.voucher) < std::tie(b.date, b.voucher); };
    std::vector<std::tuple<std::string, int64_t, std::string, std::string, int64_t, int>> expected;
    for (auto& [id, p] : parties) {
        std::stable_sort(p.lines.begin(), p.lines.end(), older);
        for (auto& [a, ref] : p.against) {
            for (size_t i = 0; i < p.lines.size() && a.left; ++i) {
                Line& l = p.lines[i];
                // A reference reduces only lines on the opposite side that carry its number and
                // still have something open.
                if (l.debit == a.debit || !l.left || l.number != ref) continue;
                const int64_t take = std::min(a.left, l.left);
                a.left -= take;
                l.left -= take;
            }
            // The remainder joins the open lines under its own voucher number, where a later
            // reference can find it. It lands at the end, so the lines are sorted again before the
            // general settlement.
            if (a.left) p.lines.push_back(a);
        }
        std::stable_sort(p.lines.begin(), p.lines.end(), older);
        size_t d = 0, c = 0;
        auto next = [&](size_t& i, bool debit) {
            while (i < p.lines.size() && (p.lines[i].debit != debit || !p.lines[i].left)) ++i;
            return i < p.lines.size();
        };
        // The oldest open debit meets the oldest open credit until one side runs out. A debit of
        // 70 against a credit of 60 leaves 10 and moves on to the next credit. Neither index has
        // to go back, as a line reduced to zero stays at zero.
        while (next(d, true) && next(c, false)) {
            const int64_t take = std::min(p.lines[d].left, p.lines[c].left);
            p.lines[d].left -= take;
            p.lines[c].left -= take;
        }
        int64_t on_account = 0;
        std::string on_account_date;
        int side = 0;
        for (const auto& l : p.lines) {
            if (!l.left) continue;
            // After the loop above only one side can have anything left, so each remaining line
            // sets the same value.
            side = l.debit ? 0 : 1;
            if (l.bill) {
                expected.emplace_back(p.name, l.voucher, l.number, l.date, l.left, side);
            } else {
                on_account += l.left;
                // The remainders that are not bills merge into one line, which carries the latest
                // of their dates.
                on_account_date = std::max(on_account_date, l.date);
            }
        }
        if (on_account) expected.emplace_back(p.name, 0, "On Account", on_account_date, on_account, side);
    }

    auto report = Reports::get_outstandings(db(), 1);
    ASSERT_TRUE(report.ok()) << report.error();
    std::vector<std::tuple<std::string, int64_t, std::string, std::string, int64_t, int>> listed;
    for (int side = 0; side < 2; ++side)
        for (const auto& b : side ? report->payables : report->receivables)
            listed.emplace_back(b.party_name, b.id, b.voucher_number, b.date, Money::from_rupees(b.amount).paise(), side);
    // Both lists are sorted because this test compares the contents, not the report's order. Equal
    // entries are kept, so a bill listed twice would still show up as a difference.
    std::sort(expected.begin(), expected.end());
    std::sort(listed.begin(), listed.end());
    EXPECT_EQ(listed, expected);
    // The lines of one sale are settled in the order they were entered:
    // 10 of the first stays open, and all 50 of the second.
    std::vector<int64_t> open_lines;
    for (const auto& t : listed)
        if (std::get<2>(t) == "S-TWO") open_lines.push_back(std::get<4>(t));
    EXPECT_EQ(open_lines, (std::vector<int64_t>{1000, 5000}));
    EXPECT_GT(listed.size(), 10u);
}

TEST_F(RandomBook, DashboardEqualsTheReportsAndOneQueryPerMonth) {
    DashboardReport d = Reports::get_dashboard(db(), 1);
    // Twelve months of each trend, one query each: what the sales and
    // purchase ledgers (any depth) took that month, and the vouchers.
    const char* keys[] = {"2026-04", "2026-05", "2026-06", "2026-07", "2026-08", "2026-09",
                          "2026-10", "2026-11", "2026-12", "2027-01", "2027-02", "2027-03"};
    auto month = [&](const char* group, const char* key) {
        // Collects the named group and everything below it. UNION drops ids already found, so the
        // recursion ends. Counting distinct vouchers counts one with two sales lines once, while
        // its amounts are all added.
        return two("WITH RECURSIVE tree(id) AS (SELECT id FROM account_groups WHERE company_id = 1 AND name = ?1 "
                   "UNION SELECT g.id FROM account_groups g JOIN tree ON g.parent_id = tree.id) "
                   "SELECT COUNT(DISTINCT v.id), TOTAL(CASE WHEN e.is_debit = 1 THEN e.amount ELSE -e.amount END) "
                   "FROM voucher_entries e JOIN vouchers v ON v.id = e.voucher_id JOIN ledgers l ON l.id = e.ledger_id "
                   "WHERE v.company_id = 1 AND strftime('%Y-%m', v.date) = ?2 AND" IN_YEAR
                   " AND l.group_id IN (SELECT id FROM tree)", group, key);
    };
    int64_t counted = 0;
    for (int i = 0; i < 12; ++i) {
        auto sales = month("Sales Accounts", keys[i]);
        auto purchases = month("Purchase Accounts", keys[i]);
        EXPECT_EQ(d.sales_trend[i].count, static_cast<int64_t>(sales.first)) << keys[i];
        // The query counts debits as positive and sales are credits, so the sign is turned;
        // purchases below keep theirs.
        EXPECT_DOUBLE_EQ(d.sales_trend[i].amount, Money::from_rupees(-sales.second).rupees()) << keys[i];
        EXPECT_EQ(d.purchase_trend[i].count, static_cast<int64_t>(purchases.first)) << keys[i];
        EXPECT_DOUBLE_EQ(d.purchase_trend[i].amount, Money::from_rupees(purchases.second).rupees()) << keys[i];
        counted += d.sales_trend[i].count + d.purchase_trend[i].count;
    }
    EXPECT_GT(counted, 20);

    auto pnl = Reports::get_pnl(db(), 1);
    auto bs = Reports::get_balance_sheet(db(), 1);
    auto ratios = Reports::get_ratio_analysis(db(), 1);
    auto os = Reports::get_outstandings(db(), 1);
    auto ageing = Reports::get_ageing_analysis(db(), 1);
    auto stock = Reports::get_stock_summary(db(), 1);
    ASSERT_TRUE(pnl.ok() && bs.ok() && ratios.ok() && os.ok() && ageing.ok() && stock.ok());
    CashFlowReport cf = Reports::get_cash_flow(db(), 1);
    // The summaries are filled by position, so the values must follow the order of the struct's
    // fields: net flow, inflow, outflow.
    EXPECT_EQ(to_json(d.cash_in_out), to_json(CashInOutSummary{cf.net_cash_flow, cf.cash_inflow, cf.cash_outflow}));
    EXPECT_EQ(to_json(d.trading_details),
              to_json(TradingDetailsSummary{pnl->gross_profit, pnl->net_profit, pnl->sales, pnl->purchases}));
    EXPECT_EQ(to_json(d.assets_liabilities),
              to_json(AssetsLiabilitiesSummary{bs->current_assets, bs->current_liabilities, ratios->working_capital}));
    EXPECT_DOUBLE_EQ(d.receivables_payables.total_receivables, os->total_receivable);
    EXPECT_DOUBLE_EQ(d.receivables_payables.total_payables, os->total_payable);
    const auto& ra = ageing->receivables_ageing;
    // Overdue means older than 30 days, so the 0-30 bucket is the one left out of the sum.
    EXPECT_DOUBLE_EQ(d.receivables_payables.overdue_receivables,
                     Money::from_rupees(ra.days_31_60 + ra.days_61_90 + ra.days_over_90).rupees());
    EXPECT_DOUBLE_EQ(d.accounting_ratios.current_ratio, ratios->current_ratio);
    EXPECT_DOUBLE_EQ(d.accounting_ratios.quick_ratio, ratios->quick_ratio);
    EXPECT_DOUBLE_EQ(d.accounting_ratios.gp_ratio, ratios->gross_profit_pct);
    EXPECT_DOUBLE_EQ(d.accounting_ratios.np_ratio, ratios->net_profit_pct);
    EXPECT_DOUBLE_EQ(d.accounting_ratios.inventory_turnover, ratios->inventory_turnover_ratio);
    EXPECT_DOUBLE_EQ(d.accounting_ratios.return_on_investment, ratios->return_on_capital_employed_pct);
    EXPECT_EQ(d.inventory_details.total_items_count, static_cast<int64_t>(stock->size()));
    // The random book is balanced and every ledger sits under a heading.
    EXPECT_DOUBLE_EQ(bs->difference, 0);
    EXPECT_DOUBLE_EQ(bs->total_assets, bs->total_liabilities);
}

TEST_F(RandomBook, ProfitAndLossEqualsOneQueryPerGroupTree) {
    // Sums the year's entries of a whole group tree, debits positive, without opening balances.
    // Sales therefore come out negative and are negated below, while the purchase and expense
    // groups are used as they are.
    auto group_sum = [&](const char* name) {
        return two("WITH RECURSIVE tree(id) AS (SELECT id FROM account_groups WHERE company_id = 1 AND name = ?1 "
                   "UNION SELECT g.id FROM account_groups g JOIN tree ON g.parent_id = tree.id) "
                   "SELECT TOTAL(CASE WHEN e.is_debit = 1 THEN e.amount ELSE -e.amount END), 0.0 "
                   "FROM voucher_entries e JOIN vouchers v ON v.id = e.voucher_id "
                   "JOIN ledgers l ON l.id = e.ledger_id WHERE v.company_id = 1 AND" IN_YEAR
                   " AND l.group_id IN (SELECT id FROM tree)", name).first;
    };
    auto pnl = Reports::get_pnl(db(), 1);
    ASSERT_TRUE(pnl.ok()) << pnl.error();
    EXPECT_DOUBLE_EQ(pnl->sales, Money::from_rupees(-group_sum("Sales Accounts")).rupees());
    EXPECT_DOUBLE_EQ(pnl->purchases, Money::from_rupees(group_sum("Purchase Accounts")).rupees());
    EXPECT_DOUBLE_EQ(pnl->direct_expenses, Money::from_rupees(group_sum("Direct Expenses")).rupees());
    EXPECT_DOUBLE_EQ(pnl->indirect_expenses, Money::from_rupees(group_sum("Indirect Expenses")).rupees());
    EXPECT_GT(pnl->indirect_expenses, 0);  // all of it below a user group
    EXPECT_DOUBLE_EQ(pnl->direct_incomes, 0);
}

}  // namespace
}  // namespace zelvora::testing
