// Day book, audit trail and stock summary.
#include <gtest/gtest.h>

#include "books_fixture.h"
#include "reports/reports.h"

namespace zelvora::testing {
namespace {

// Gives each test the same fixed set of journals, so the expected listing can be worked out from
// the loop index alone. Since 7 and 11 share no factor, any 11 indexes in a row land once on each
// day; 103 is 9 times 11 plus 4, so four days hold ten vouchers and the other seven hold nine.
class DayBook : public BooksTest {
protected:
    // 103 journals over 11 days of May, numbered in posting order, so that
    // ids rise with the number and several vouchers share a date.
    void SetUp() override {
        BooksTest::SetUp();
        for (int i = 0; i < 103; ++i) {
            char date[16];
            // The day stays between 10 and 20, so it has two digits and the dates sort correctly
            // as text. Index 1 falls on the 17th, index 2 on the 13th.
            std::snprintf(date, sizeof date, "2026-05-%02d", 10 + (i * 7) % 11);
            post("Journal", "J-" + std::to_string(i), date, std::nullopt, {dr(kCash, 1.0 + i), cr(kOwnerCapital, 1.0 + i)});
        }
    }
    // Every voucher, ordered the way the day book must list them.
    std::vector<std::pair<std::string, int64_t>> expected_order() {
        // The day of the month is enough as a key because all vouchers lie in one month. It must
        // follow the same formula as SetUp. The sorted list starts with J-102 and J-91 on the 20th
        // and ends with J-0 on the 10th.
        std::vector<std::pair<std::string, int64_t>> all;
        for (int i = 0; i < 103; ++i) all.emplace_back(std::to_string(10 + (i * 7) % 11), i);
        std::sort(all.begin(), all.end(), [](const auto& a, const auto& b) {
            return a.first != b.first ? a.first > b.first : a.second > b.second;
        });
        return all;
    }
    static std::vector<std::string> numbers(const std::vector<DayBookItem>& items) {
        std::vector<std::string> out;
        for (const auto& item : items) out.push_back(item.voucher_number);
        return out;
    }
};

TEST_F(DayBook, PagesNewestDateFirstThenHighestId) {
    auto order = expected_order();
    auto slice = [&](size_t from, size_t count) {
        std::vector<std::string> out;
        // The end is cut at the size of the list, so slice(100, 5) gives J-22, J-11 and J-0 and
        // does not read past them.
        for (size_t i = from; i < std::min(order.size(), from + count); ++i)
            out.push_back("J-" + std::to_string(order[i].second));
        return out;
    };
    // limit and offset go to the report unchanged; from and count name the stretch of
    // expected_order that must come back.
    struct Case {
        std::optional<int64_t> limit, offset;
        size_t from, count;
    };
    // A limit of zero is not the same as no limit given: the first yields an empty page, the
    // second the default page.
    const Case cases[] = {
        {std::nullopt, std::nullopt, 0, 100},  // default page of 100
        {5, 100, 100, 5},                      // only 3 left
        {-1, std::nullopt, 0, 103},            // negative limit: no limit
        {10, -5, 0, 10},                       // negative offset counts as 0
        {0, 0, 0, 0},
    };
    for (const auto& c : cases) {
        auto page = Reports::get_day_book(db(), 1, std::nullopt, c.limit, c.offset);
        ASSERT_TRUE(page.ok()) << page.error();
        EXPECT_EQ(numbers(*page), slice(c.from, c.count));
    }
    // The count covers all vouchers, so it exceeds the 100 rows of a default page.
    auto count = Reports::get_day_book_count(db(), 1);
    ASSERT_TRUE(count.ok()) << count.error();
    EXPECT_EQ(*count, 103);
}

// The 10th holds the indexes divisible by 11, so ten vouchers are expected, from J-99 down to J-0.
TEST_F(DayBook, ADateSelectsThatDayInIdOrder) {
    auto day = Reports::get_day_book(db(), 1, std::string("2026-05-10"));
    ASSERT_TRUE(day.ok()) << day.error();
    std::vector<std::string> expected;
    for (int i = 102; i >= 0; --i)
        if ((i * 7) % 11 == 0) expected.push_back("J-" + std::to_string(i));
    EXPECT_EQ(numbers(*day), expected);
    EXPECT_EQ(*Reports::get_day_book_count(db(), 1, std::string("2026-05-10")), static_cast<int64_t>(expected.size()));

    // A day without vouchers is a successful read with no rows and a count of 0, not an error.
    auto none = Reports::get_day_book(db(), 1, std::string("2026-06-01"));
    ASSERT_TRUE(none.ok());
    EXPECT_TRUE(none->empty());
    EXPECT_EQ(*Reports::get_day_book_count(db(), 1, std::string("2026-06-01")), 0);
}

TEST_F(BooksTest, DayBookRowsCarryPartyAmountAndNarration) {
    // Before the financial year: still listed and counted.
    post("Sales", "S-OLD", "2025-12-01", kDhanvek, {dr(kDhanvek, 118.5), cr(kSales, 118.5)});
    // The id is kept because the party of this voucher is broken by id further down.
    int64_t gone = post("Receipt", "R-GONE", "2026-05-01", kBrenvik, {dr(kCash, 10), cr(kOwnerCapital, 10)});
    sql("UPDATE vouchers SET narration = 'Cash sale at counter' WHERE voucher_number = 'S-OLD'");
    // A party that no longer exists reads as no party.
    sql("PRAGMA foreign_keys = OFF; UPDATE vouchers SET party_ledger_id = 999 WHERE id = " + std::to_string(gone) +
        "; PRAGMA foreign_keys = ON;");

    auto day = Reports::get_day_book(db(), 1);
    ASSERT_TRUE(day.ok()) << day.error();
    // The size is asserted before the rows are indexed. S-OLD was posted first but comes second,
    // since its date is older.
    ASSERT_EQ(day->size(), 2u);
    EXPECT_EQ((*day)[0].voucher_number, "R-GONE");
    EXPECT_EQ((*day)[0].party_name, "Multiple / Cash");
    // Only S-OLD was given a narration, so this row must read as having none rather than as an
    // empty text.
    EXPECT_FALSE((*day)[0].narration.has_value());
    EXPECT_EQ((*day)[1].voucher_type, "Sales");
    EXPECT_EQ((*day)[1].date, "2025-12-01");
    EXPECT_EQ((*day)[1].party_name, "Dhanvek Stores Delhi");
    EXPECT_DOUBLE_EQ((*day)[1].amount, 118.5);
    EXPECT_EQ((*day)[1].narration, "Cash sale at counter");
    EXPECT_EQ(*Reports::get_day_book_count(db(), 1), 2);
}

TEST_F(BooksTest, AuditTrailNewestFirstWithinItsCompany) {
    // All thirty vouchers share one date, so the voucher date alone cannot produce the order
    // checked below; it has to follow the order of posting.
    for (int i = 0; i < 30; ++i)
        post("Journal", "J-" + std::to_string(i), "2026-05-01", std::nullopt, {dr(kCash, 5), cr(kOwnerCapital, 5)});
    sql("INSERT INTO companies (id, name) VALUES (7, 'Other Books')");
    // This row is written last, so without the company filter it would show up in the list of
    // company 1. Its voucher_id is NULL to check that a missing voucher is read as no value.
    sql("INSERT INTO audit_trail (company_id, action, voucher_id, voucher_type, voucher_number, amount, details) "
        "VALUES (7, 'CREATE', NULL, 'Sales', 'X', 1.0, 'other company')");

    auto all = Reports::get_audit_trail(db(), 1, 100);
    ASSERT_TRUE(all.ok()) << all.error();
    ASSERT_EQ(all->size(), 30u);
    EXPECT_EQ(all->front().voucher_number, "J-29");
    EXPECT_EQ(all->back().voucher_number, "J-0");
    EXPECT_EQ(all->front().action, "CREATE");
    EXPECT_EQ(all->front().user, "Admin");
    EXPECT_DOUBLE_EQ(all->front().amount, 5);
    EXPECT_TRUE(all->front().voucher_id.has_value());
    EXPECT_FALSE(all->front().timestamp.empty());

    // A limit below the number of rows cuts the list to exactly that many.
    auto few = Reports::get_audit_trail(db(), 1, 5);
    ASSERT_TRUE(few.ok());
    EXPECT_EQ(few->size(), 5u);
    auto other = Reports::get_audit_trail(db(), 7, 100);
    ASSERT_TRUE(other.ok());
    ASSERT_EQ(other->size(), 1u);
    EXPECT_FALSE(other->front().voucher_id.has_value());

    // A row with an empty required value fails the whole read.
    sql("UPDATE audit_trail SET details = NULL WHERE voucher_number = 'J-3'");
    // The limit of 100 takes in all thirty rows, so the read reaches J-3. The error text is
    // compared word for word, including the column index, which counts from zero.
    auto broken = Reports::get_audit_trail(db(), 1, 100);
    ASSERT_FALSE(broken.ok());
    EXPECT_EQ(broken.error(), "Invalid column type Null at index: 8, name: details");
}

TEST_F(BooksTest, StockSummaryValuesEachItemAtWeightedAverageCost) {
    // One stock movement. The amount is the value of the whole quantity, not a rate: 10 pieces for
    // 70 cost 7 each.
    struct Move {
        const char* type;
        const char* date;
        double quantity, amount;
    };
    struct Case {
        const char* item;
        double opening_qty, opening_rate;
        std::vector<Move> moves;
        double inward, outward, closing_qty, closing_val;
    };
    // Average cost is the opening value plus inward amounts, divided by opening plus inward
    // quantity. For the first item that is (50 + 70) / 20 = 6, and 15 left give 90. The fifth
    // gives (80 + 30) / 10 = 11, and 7 left give 77. Outward amounts never enter the cost. An
    // oversold item closes at 0, not at -10. The leading digits keep the report's name order equal
    // to the order of this table.
    const std::vector<Case> cases = {
        {"1 Rated Ten", 10, 5, {{"Purchase", "2026-05-01", 10, 70}, {"Sales", "2026-05-02", 5, 60}}, 10, 5, 15, 90},
        {"2 Oversold", 10, 5, {{"Sales", "2026-05-01", 20, 200}}, 0, 20, 0, 0},
        {"3 Rate Only", 0, 12, {}, 0, 0, 0, 0},
        {"4 Receipts Only", 0, 0, {{"Receipt Note", "2026-05-01", 4, 100}, {"Delivery Note", "2026-05-02", 1, 30}},
         4, 1, 3, 75},
        // Stock journals move nothing here, and last year's purchase is
        // outside the year.
        {"5 Other Movements", 8, 10,
         {{"Stock Journal", "2026-05-01", 5, 50}, {"Rejections In", "2026-05-02", 2, 30},
          {"Material Out", "2026-05-03", 3, 33}, {"Purchase", "2026-03-31", 100, 1}},
         2, 3, 7, 77},
        {"6 Notes", 0, 0, {{"Credit Note", "2026-05-01", 2, 50}, {"Debit Note", "2026-05-02", 1, 30}}, 2, 1, 1, 25},
    };
    // The counter runs on across the items, so no two movements share a voucher number.
    int n = 0;
    for (const auto& c : cases) {
        int64_t item = add_item(c.item, c.opening_qty, c.opening_rate);
        // The ledger legs are a token 1 on each side to balance the voucher; quantity and value
        // come from the item line alone.
        for (const auto& m : c.moves)
            post(m.type, "M-" + std::to_string(n++), m.date, std::nullopt, {dr(kCash, 1), cr(kSales, 1)},
                 {{item, m.quantity, m.amount}});
    }
    // An item whose unit row is gone is listed without a unit and counts in
    // the closing stock, so the summary, the profit and loss account and
    // the dashboard show the same paisa.
    sql("INSERT INTO units (company_id, symbol, formal_name) VALUES (1, 'Drum', 'Drums')");
    add_item("7 Orphan", 2, 10, scalar("SELECT id FROM units WHERE symbol = 'Drum'"));
    sql("PRAGMA foreign_keys = OFF; DELETE FROM units WHERE symbol = 'Drum'; PRAGMA foreign_keys = ON;");

    auto rows = Reports::get_stock_summary(db(), 1);
    ASSERT_TRUE(rows.ok()) << rows.error();
    ASSERT_EQ(rows->size(), cases.size() + 3);  // with the orphan and the two sample items
    for (size_t i = 0; i < cases.size(); ++i) {
        const auto& row = (*rows)[i];  // item names sort before the sample's
        SCOPED_TRACE(cases[i].item);
        EXPECT_EQ(row.item_name, cases[i].item);
        EXPECT_EQ(row.hsn_sac, "");
        EXPECT_EQ(row.unit, "Nos");
        EXPECT_DOUBLE_EQ(row.opening_qty, cases[i].opening_qty);
        EXPECT_DOUBLE_EQ(row.inward_qty, cases[i].inward);
        EXPECT_DOUBLE_EQ(row.outward_qty, cases[i].outward);
        EXPECT_DOUBLE_EQ(row.closing_qty, cases[i].closing_qty);
        EXPECT_DOUBLE_EQ(row.closing_val, cases[i].closing_val);
    }
    // The orphan follows the six table items by name, and digits sort before the letters of the
    // sample items.
    EXPECT_EQ((*rows)[6].item_name, "7 Orphan");
    EXPECT_EQ((*rows)[6].unit, "");
    EXPECT_EQ((*rows)[7].item_name, "Basmati Rice Premium 10kg");
    double summary_value = 0;
    // The summary is added up here so that it can be compared with the single figures of the other
    // two reports.
    for (const auto& row : *rows) summary_value += row.closing_val;

    auto pnl = Reports::get_pnl(db(), 1);
    ASSERT_TRUE(pnl.ok()) << pnl.error();
    // 30000 + 15000 (sample) + 90 + 75 + 77 + 25 + 20 (orphan).
    EXPECT_DOUBLE_EQ(pnl->closing_stock, 45287);
    DashboardReport d = Reports::get_dashboard(db(), 1);
    EXPECT_EQ(d.inventory_details.total_items_count, 9);
    EXPECT_DOUBLE_EQ(d.inventory_details.closing_stock_value, 45287);
    EXPECT_DOUBLE_EQ(summary_value, 45287);
    EXPECT_DOUBLE_EQ(d.inventory_details.total_quantity, 178);  // 15+3+7+1 + 2 + 50+100
}

}  // namespace
}  // namespace zelvora::testing
