// Ledger and stock-item look-up by name for imports.
#include "books_fixture.h"

namespace zelvora::testing {
namespace {

using LookupTest = BooksTest;

// The keyword is looked for in the name, and the debit flag decides when none matches: "Mehta
// Brothers" as debit goes to Sundry Debtors, "Mehta Sisters" as credit to Sundry Creditors.
TEST_F(LookupTest, NewLedgerIsFiledByTheFirstKeywordFound) {
    auto company = db_->create_company(company_named("Import Co"));
    ASSERT_TRUE(company.ok());
    // A new company starts with ledgers named "CGST", "Round Off" and "Sales Account (18% GST)".
    // Left in place, they would be found instead of created, and those cases would not reach the
    // keyword choice.
    raw_exec(path_, "DELETE FROM ledgers WHERE company_id = " + std::to_string(*company));
    // Expense words get two chances. "Bank Rent" has "rent" as a whole word and is an expense; in
    // "HDFC Bank Current A/c" it is only part of a word, so "bank" wins; "Current Account Holders"
    // has no bank or cash word, and there the partial match does count.
    struct Case {
        const char* name;
        bool is_debit;
        const char* group;
    } cases[] = {
        {"Sales Account (18% GST)", false, "Sales Accounts"},  // "sales" before "gst"
        {"Purchase Returns", true, "Purchase Accounts"},
        {"CGST", true, "Duties & Taxes"},
        {"Taxi Services", false, "Duties & Taxes"},
        {"Excise Duty", false, "Duties & Taxes"},
        {"Krishi Cess", false, "Duties & Taxes"},
        // Expense words, as whole words, decide before the bank and cash words.
        {"Bank Charges", true, "Indirect Expenses"},
        {"BANK CHARGE", true, "Indirect Expenses"},
        {"Bank Commission", true, "Indirect Expenses"},
        {"Bank Interest Paid", true, "Indirect Expenses"},
        {"Bank Fees", true, "Indirect Expenses"},
        {"Cash Handling Fee", true, "Indirect Expenses"},
        {"Cash Discount", true, "Indirect Expenses"},
        {"Cash Discount Received", false, "Indirect Incomes"},
        {"Freight by Cash", true, "Indirect Expenses"},
        {"Bank Rent", true, "Indirect Expenses"},
        {"Salary via Bank", true, "Indirect Expenses"},
        {"Cash Wages", true, "Indirect Expenses"},
        {"HDFC Bank Current A/c", true, "Bank Accounts"},  // "rent" only inside a word
        {"Bank Interest", false, "Bank Accounts"},
        {"Petty Cash", true, "Cash-in-Hand"},
        {"BAN\u212a OF BARODA", true, "Bank Accounts"},  // Kelvin sign lower-cases to 'k'
        {"Cashew Traders", true, "Cash-in-Hand"},
        {"Partner Capital", false, "Capital Account"},
        {"Current Account Holders", true, "Indirect Expenses"},  // "rent" inside a word
        {"Coffee Suppliers", false, "Indirect Expenses"},
        {"FREIGHT INWARD", true, "Indirect Expenses"},
        {"Electricity Board", false, "Indirect Expenses"},
        {"Staff Salaries", true, "Indirect Expenses"},
        {"Round Off", false, "Indirect Expenses"},
        {"Office Wages", true, "Indirect Expenses"},
        {"Depreciation", true, "Indirect Expenses"},
        {"Power House", true, "Indirect Expenses"},
        {"Misc Expense", true, "Indirect Expenses"},
        {"Interest Received", false, "Indirect Incomes"},
        {"Discount Received", false, "Indirect Incomes"},
        {"Dividend", false, "Indirect Incomes"},
        {"Other Income", false, "Indirect Incomes"},
        {"Term Loan", false, "Loans (Liability)"},
        {"Borrowings", false, "Loans (Liability)"},
        {"Office Furniture", true, "Fixed Assets"},
        {"Machinery", true, "Fixed Assets"},
        {"Computer", true, "Fixed Assets"},
        {"Vehicle", true, "Fixed Assets"},
        {"Equipment", true, "Fixed Assets"},
        {"Mehta Brothers", true, "Sundry Debtors"},
        {"Mehta Sisters", false, "Sundry Creditors"},
        {"\xc3\x89" "CLAIR FOODS", false, "Sundry Creditors"},
    };
    // The ledgers pile up in one company, so a new case needs a name that differs from the others
    // by more than ASCII case, or it would get an earlier case's row.
    for (const auto& c : cases) {
        auto id = db_->get_or_create_ledger(*company, c.name, c.is_debit);
        ASSERT_TRUE(id.ok()) << c.name << ": " << id.error();
        auto l = db_->get_ledger_by_id(*id);
        ASSERT_TRUE(l.ok() && l->has_value());
        // The first star opens the Result, the second the optional inside it, which is why both
        // were asserted above.
        const Ledger& got = **l;
        EXPECT_EQ(got.group_name, c.group) << c.name;
        EXPECT_EQ(got.company_id, *company);
        EXPECT_EQ(got.is_debit, c.is_debit) << c.name;
        EXPECT_EQ(got.opening_balance, 0.0);
        EXPECT_EQ(got.registration_type, "Regular");
        EXPECT_EQ(got.name, c.name);  // stored as given, not lower-cased
    }
}

// Works on the seeded company 1, so a wrong match shows up either as a different id or in the row
// count at the end.
TEST_F(LookupTest, LedgerIsFoundRegardlessOfAsciiCaseOnly) {
    auto cash = db_->get_or_create_ledger(1, "CASH", true);
    ASSERT_TRUE(cash.ok());
    EXPECT_EQ(*cash, kCash);  // the seeded "Cash"
    // The opposite debit flag still finds the same ledger: the flag matters when creating, not
    // when matching.
    EXPECT_EQ(*db_->get_or_create_ledger(1, "cash", false), kCash);

    // The literal is split because a hex escape takes in following hex digits, and the C of
    // "CLAIR" is one. The two names differ in the bytes of the accented letter as well as in ASCII
    // case.
    auto upper = db_->get_or_create_ledger(1, "\xc3\x89" "CLAIR FOODS", false);
    auto lower = db_->get_or_create_ledger(1, "\xc3\xa9" "clair foods", false);
    ASSERT_TRUE(upper.ok() && lower.ok());
    EXPECT_NE(*upper, *lower);
    // Here only ASCII letters differ from the lower-case name, so the existing row is returned.
    EXPECT_EQ(*db_->get_or_create_ledger(1, "\xc3\xa9" "clair FOODS", true), *lower);
    EXPECT_NE(*db_->get_or_create_ledger(1, " Cash", true), kCash);  // names are not trimmed
    // The 15 seeded ledgers plus the two accented names and " Cash"; the other calls added
    // nothing.
    EXPECT_EQ(raw_int(path_, "SELECT COUNT(*) FROM ledgers WHERE company_id = 1"), 18);
}

TEST_F(LookupTest, MissingGroupFallsBackWithinTheCompany) {
    auto company = db_->create_company(company_named("Import Co"));
    const std::string cid = std::to_string(*company);
    // There is no company filter, so both companies lose the group that a debit name without a
    // keyword would get.
    raw_exec(path_, "DELETE FROM account_groups WHERE name = 'Sundry Debtors'");
    auto own = db_->get_or_create_ledger(*company, "Mehta Brothers", true);
    ASSERT_TRUE(own.ok()) << own.error();
    // The fallback is the company's own lowest group id. A fixed id 1 would tie the ledger to the
    // sample company's chart.
    EXPECT_EQ(raw_int(path_, "SELECT group_id FROM ledgers WHERE id = " + std::to_string(*own)),
              raw_int(path_, "SELECT MIN(id) FROM account_groups WHERE company_id = " + cid));
    auto first = db_->get_or_create_ledger(1, "Mehta Brothers", true);
    ASSERT_TRUE(first.ok()) << first.error();
    EXPECT_EQ(raw_int(path_, "SELECT group_id FROM ledgers WHERE id = " + std::to_string(*first)), 1);

    // Company 99 does not exist and has no groups to fall back on, so the call has to report an
    // error.
    auto nobody = db_->get_or_create_ledger(99, "Ghost", true);
    EXPECT_FALSE(nobody.ok());
}

TEST_F(LookupTest, StockItemIsFoundOrCreatedWithDefaults) {
    // Seeded item 1 is spelled "Basmati Rice Premium 10kg", so this match also ignores ASCII case.
    auto found = db_->get_or_create_stock_item(1, "BASMATI RICE PREMIUM 10KG", 5);
    ASSERT_TRUE(found.ok());
    EXPECT_EQ(*found, 1);

    auto company = db_->create_company(company_named("Import Co"));
    // Zero and negative rates are accepted and must come back unchanged. The rate is part of the
    // name, so the second round creates a second item.
    for (double rate : {0.0, -12.5}) {
        const std::string name = "Jute Bags " + std::to_string(rate);
        auto id = db_->get_or_create_stock_item(*company, name, rate);
        ASSERT_TRUE(id.ok()) << id.error();
        // The repeat call passes 99 but must return the same item; the opening_rate check below
        // then shows that the stored rate was not overwritten.
        EXPECT_EQ(*db_->get_or_create_stock_item(*company, name, 99), *id);
        auto items = db_->get_stock_items(*company);
        ASSERT_TRUE(items.ok());
        // The company has at most two items at this point, so the new one is at one end of the
        // list whatever the order.
        const StockItem& s = items->back().id == *id ? items->back() : items->front();
        // Box is the third unit inserted but the first by symbol, so a default picked by lowest id
        // would fail here.
        EXPECT_EQ(s.unit_symbol, "Box");
        EXPECT_EQ(s.hsn_sac, "9999");
        EXPECT_EQ(s.taxability, "Taxable");
        EXPECT_EQ(s.gst_rate, 18.0);
        EXPECT_EQ(s.opening_qty, 0.0);
        EXPECT_EQ(s.opening_val, 0.0);
        EXPECT_EQ(s.opening_rate, rate);
    }
    // Two seeded items plus one for each rate; the look-ups that found a row added none.
    EXPECT_EQ(raw_int(path_, "SELECT COUNT(*) FROM stock_items"), 4);

    // A company without units gets none of another company's.
    raw_exec(path_, "DELETE FROM units WHERE company_id = " + std::to_string(*company) +
                        " AND id NOT IN (SELECT unit_id FROM stock_items)");
    auto third = db_->create_company(company_named("No Units Co"));
    // A new company is given six units, so they have to be removed to reach the case without any.
    raw_exec(path_, "DELETE FROM units WHERE company_id = " + std::to_string(*third));
    auto orphan = db_->get_or_create_stock_item(*third, "Loose Tea", 1);
    ASSERT_FALSE(orphan.ok());
    // The failed call must not leave an item behind.
    EXPECT_EQ(raw_int(path_, "SELECT COUNT(*) FROM stock_items WHERE company_id = " + std::to_string(*third)), 0);
}

}  // namespace
}  // namespace zelvora::testing
