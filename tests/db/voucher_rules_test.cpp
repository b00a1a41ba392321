// The rules every written voucher meets: amounts the books can add up, a
// balance decided in whole paise and stored balanced, and masters of the
// voucher's own company only.
#include <cmath>
#include <string>

#include "books_fixture.h"

namespace zelvora::testing {
namespace {

using VoucherRulesTest = BooksTest;

// Counts through SQL by name and company together, so a Round Off ledger in another company's
// books cannot make the number look right.
int64_t round_off_ledger_count(const std::string& path, int64_t company) {
    return raw_int(path, "SELECT COUNT(*) FROM ledgers WHERE name = 'Round Off' AND company_id = " +
                             std::to_string(company));
}

// Sums are compared in whole paise, not as doubles. For 336.25 against 336.30 that is 33625
// against 33630, a gap of 5 that is accepted and closed by a third line. As doubles the same gap
// can come out a hair over 0.05, which is why this pair is a case of its own.
TEST_F(VoucherRulesTest, OutOfBalanceByTheAllowanceIsStoredBalancedThroughRoundOff) {
    struct Case {
        double debit, credit;
        double round_off;  // 0: no round-off line
        bool round_off_debit;
    } cases[] = {
        {336.25, 336.30, 0.05, true},   // exactly 0.05 out, refused before through binary error
        {100.05, 100.00, 0.05, false},
        {1180.01, 1180.0, 0.01, false},
        {0.1 + 0.2, 0.3, 0.0, false},   // balances to the paisa: nothing added
        {999.995, 1000.0, 0.0, false},  // 999.995 is stored as 1000.00
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.debit) + " against " + std::to_string(c.credit));
        // A fresh number per case, because company, voucher type and number together must be
        // unique.
        Voucher v = sales_voucher("R-" + std::to_string(++n), c.debit);
        v.entries = {entry(kDebtor, c.debit, true), entry(kSales, c.credit, false)};
        auto id = db_->create_voucher(v);
        ASSERT_TRUE(id.ok()) << id.error();
        auto stored = db_->get_voucher_by_id(*id);
        ASSERT_TRUE(stored.ok() && stored->has_value());
        const auto& entries = (**stored).entries;
        // The third line appears only when paise are missing. 0.1 + 0.2 is not equal to 0.3 as a
        // double, but both round to 30 paise, so that voucher keeps its two lines.
        ASSERT_EQ(entries.size(), c.round_off > 0 ? 3u : 2u);
        int64_t debit = 0, credit = 0;
        for (const auto& e : entries) (e.is_debit ? debit : credit) += std::llround(e.amount * 100);
        EXPECT_EQ(debit, credit);
        // The added line comes last and sits on the short side. With the debit 0.05 below the
        // credit it is a debit; with 100.05 against 100.00 it is a credit.
        if (c.round_off > 0) {
            EXPECT_EQ(entries[2].ledger_name, "Round Off");
            EXPECT_DOUBLE_EQ(entries[2].amount, c.round_off);
            EXPECT_EQ(entries[2].is_debit, c.round_off_debit);
        }
    }
    // An alteration is balanced the same way.
    Voucher v = sales_voucher("R-1", 10);
    // R-1 was the first voucher posted into this database, so its id is 1. It keeps its own
    // number, since R-2 to R-5 are taken. The debit is 0.03 over, so the expected extra line is a
    // credit of 0.03.
    v.id = 1;
    v.entries = {entry(kDebtor, 10.03, true), entry(kSales, 10, false)};
    ASSERT_TRUE(db_->update_voucher(v).ok());
    auto altered = db_->get_voucher_by_id(1);
    ASSERT_EQ((**altered).entries.size(), 3u);
    EXPECT_DOUBLE_EQ((**altered).entries[2].amount, 0.03);
    EXPECT_FALSE((**altered).entries[2].is_debit);
}

TEST_F(VoucherRulesTest, RoundOffLedgerIsCreatedWhenTheCompanyHasNone) {
    auto company = db_->create_company(company_named("No Round Off Co"));
    ASSERT_TRUE(company.ok());
    // Makes the starting point certain, whether or not create_company gave the new company such a
    // ledger.
    raw_exec(path_, "DELETE FROM ledgers WHERE name = 'Round Off' AND company_id = " + std::to_string(*company));
    auto cash = db_->get_or_create_ledger(*company, "Cash", true);
    auto sales = db_->get_or_create_ledger(*company, "Sales Account (18% GST)", false);
    ASSERT_TRUE(cash.ok() && sales.ok());
    Voucher v = sales_voucher("C-1", 50);
    v.company_id = *company;
    // The party that sales_voucher fills in belongs to company 1 and would be refused here, as
    // would company 1's cash and sales ledgers. Hence the two ledgers fetched above.
    v.party_ledger_id.reset();
    v.entries = {entry(*cash, 50.02, true), entry(*sales, 50, false)};
    ASSERT_TRUE(db_->create_voucher(v).ok());
    EXPECT_EQ(round_off_ledger_count(path_, *company), 1);
    EXPECT_EQ(raw_text(path_, "SELECT g.name FROM ledgers l JOIN account_groups g ON g.id = l.group_id "
                              "WHERE l.name = 'Round Off' AND l.company_id = " + std::to_string(*company)),
              "Indirect Expenses");
    // Posts the same 0.02 difference again under a free number, so the second posting has to look
    // the ledger up.
    v.voucher_number = "C-2";
    ASSERT_TRUE(db_->create_voucher(v).ok());
    EXPECT_EQ(round_off_ledger_count(path_, *company), 1);  // found, not made again
}

// The limit is 1e13 rupees, or 1e15 paise, well inside the 2^53 (about 9e15) up to which a double
// holds whole numbers exactly. Near 1e13 doubles are about 0.002 apart, so 1e13 + 0.01 is still a
// distinct value that rounds to one paisa over. NaN has its own case because every ordering
// comparison with it is false, so a plain "greater than the limit" test would let it through.
TEST_F(VoucherRulesTest, AmountsBeyondWhatThePaiseSumsHoldAreRefused) {
    struct Case {
        const char* what;
        double amount;
        bool refused;
    } cases[] = {
        {"the limit itself", 1e13, false},
        {"a paisa past the limit", 1e13 + 0.01, true},
        {"the old limit", 1e15, true},
        {"999 999 999 999 999.99", 999999999999999.99, true},
        {"a journal of 1e17", 1e17, true},
        {"infinity", INFINITY, true},
        {"not a number", NAN, true},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Voucher v = sales_voucher("J-" + std::to_string(++n), c.amount);
        v.voucher_type = "Journal";
        v.party_ledger_id.reset();
        // With the total held at 1 and the same amount on both sides, neither the total nor the
        // balance can be the reason for a refusal, only the line amount.
        v.total_amount = 1;
        v.entries = {entry(kCash, c.amount, true), entry(kCapital, c.amount, false)};
        auto id = db_->create_voucher(v);
        EXPECT_EQ(!id.ok(), c.refused) << (id.ok() ? "" : id.error());
        // rfind with start 0 returns 0 exactly when the message begins with the given text.
        if (c.refused && !id.ok()) {
            // The refusal names the line it is about.
            EXPECT_EQ(id.error().rfind("entries[0].amount ", 0), 0u) << id.error();
        }
    }
    // An item line's amount is held to the same limit.
    Voucher v = sales_voucher("J-9", 10);
    InventoryEntry line;
    line.stock_item_id = 1;
    line.quantity = 1;
    // The ledger lines stay at a plain 10 on each side, so the item line is the one thing left to
    // refuse.
    line.amount = 1e18;
    v.inventory = {line};
    auto refused = db_->create_voucher(v);
    ASSERT_FALSE(refused.ok());
    EXPECT_EQ(refused.error().rfind("inventory[0].amount ", 0), 0u) << refused.error();
    // The one stored voucher is J-1, posted at the limit itself.
    EXPECT_EQ(raw_int(path_, "SELECT COUNT(*) FROM vouchers"), 1);
}

TEST_F(VoucherRulesTest, MastersOfAnotherCompanyAreRefused) {
    auto company = db_->create_company(company_named("Second Co"));
    ASSERT_TRUE(company.ok());
    auto own_cash = db_->get_or_create_ledger(*company, "Cash", true);
    auto own_sales = db_->get_or_create_ledger(*company, "Sales Account (18% GST)", false);
    ASSERT_TRUE(own_cash.ok() && own_sales.ok());
    // Builds a valid voucher of the second company afresh for each use, because spoil changes the
    // copy it is given. The number X-1 can be reused while none of the spoiled ones is stored.
    auto voucher_of_two = [&] {
        Voucher v = sales_voucher("X-1", 100);
        v.company_id = *company;
        v.party_ledger_id.reset();
        v.entries = {entry(*own_cash, 100, true), entry(*own_sales, 100, false)};
        return v;
    };
    struct Case {
        const char* what;
        // A plain function pointer, so the lambdas below may not capture anything. They work with
        // constants and the voucher they are handed.
        void (*spoil)(Voucher&);
        const char* named;
    } cases[] = {
        {"a ledger line", [](Voucher& v) { v.entries[1].ledger_id = kSales; }, "Ledger \"Sales Account (18% GST)\""},
        {"the party", [](Voucher& v) { v.party_ledger_id = kDebtor; }, "Ledger \"Dhanvek Stores Delhi\""},
        {"a stock item",
         [](Voucher& v) {
             InventoryEntry line;
             line.stock_item_id = 1;
             line.quantity = 1;
             v.inventory = {line};
         },
         "Stock item"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Voucher v = voucher_of_two();
        c.spoil(v);
        auto id = db_->create_voucher(v);
        ASSERT_FALSE(id.ok());
        EXPECT_NE(id.error().find(c.named), std::string::npos) << id.error();
        EXPECT_NE(id.error().find("belongs to another company"), std::string::npos) << id.error();
    }
    EXPECT_EQ(raw_int(path_, "SELECT COUNT(*) FROM vouchers"), 0);
    // Zero also means that creating the company and its ledgers above wrote no audit row.
    EXPECT_EQ(raw_int(path_, "SELECT COUNT(*) FROM audit_trail"), 0);

    // An alteration is held to the stored voucher's company.
    auto id = db_->create_voucher(voucher_of_two());
    // The unspoiled voucher posts, which shows that the spoiled line was the cause of each refusal
    // above.
    ASSERT_TRUE(id.ok()) << id.error();
    Voucher altered = voucher_of_two();
    altered.id = *id;
    altered.company_id = 1;  // the stored company stays, so company 1's ledgers are still foreign
    // These ledgers would suit the company number the alteration claims. A check against that
    // claimed number would pass them, a check against the stored company must not.
    altered.entries = {entry(kCash, 100, true), entry(kSales, 100, false)};
    auto updated = db_->update_voucher(altered);
    ASSERT_FALSE(updated.ok());
    EXPECT_NE(updated.error().find("belongs to another company"), std::string::npos);
    // The old lines are still in place, so the refusal came without replacing them.
    EXPECT_EQ((**db_->get_voucher_by_id(*id)).entries[0].ledger_id, *own_cash);
}

}  // namespace
}  // namespace zelvora::testing
