// The sample company seeded into an empty file, and new companies with
// their default chart of accounts.
#include <map>

#include "books_fixture.h"

namespace zelvora::testing {
namespace {

using SeedTest = BooksTest;

int64_t count(const std::string& path, const std::string& table) {
    return raw_int(path, "SELECT COUNT(*) FROM " + table);
}

TEST_F(SeedTest, FreshFileHoldsTheSampleCompanyNumberedInOrder) {
    const std::map<std::string, int64_t> expected = {
        {"companies", 1}, {"account_groups", 28}, {"units", 6},        {"ledgers", 15},   {"stock_items", 2},
        {"godowns", 3},   {"cost_centres", 3},    {"vouchers", 0},     {"audit_trail", 0}, {"stock_groups", 0}};
    for (const auto& [table, n] : expected) EXPECT_EQ(count(path_, table), n) << table;

    auto company = db_->get_company(1);
    ASSERT_TRUE(company.ok()) << company.error();
    EXPECT_EQ(company->name, "Varnel Trading Co.");
    EXPECT_EQ(company->gstin, "07AAACV1234F1Z8");
    EXPECT_EQ(company->currency_symbol, "\u20b9");

    EXPECT_EQ(raw_int(path_, "SELECT id FROM account_groups WHERE name = 'Capital Account'"), 1);
    EXPECT_EQ(raw_int(path_, "SELECT MIN(id) || MAX(id) FROM account_groups WHERE is_primary = 0"), 1628);
    EXPECT_EQ(raw_int(path_, "SELECT COUNT(*) FROM account_groups c JOIN account_groups p ON c.parent_id = p.id "
                             "WHERE c.nature = p.nature"),
              13);
    EXPECT_EQ(raw_int(path_, "SELECT id FROM units WHERE symbol = 'Box'"), 3);
    EXPECT_EQ(raw_int(path_, "SELECT id FROM ledgers WHERE name = 'State Bank of India'"), kBank);

    // The sample books open balanced, and the stock items add up to the
    // stock ledger.
    auto ledgers = db_->get_ledgers(1);
    ASSERT_TRUE(ledgers.ok()) << ledgers.error();
    double debit = 0, credit = 0, stock_ledger = 0;
    for (const auto& l : *ledgers) {
        (l.is_debit ? debit : credit) += l.opening_balance;
        if (l.name == "Stock-in-Hand") stock_ledger = l.opening_balance;
    }
    EXPECT_EQ(debit, 220000.0);
    EXPECT_EQ(debit, credit);
    auto items = db_->get_stock_items(1);
    ASSERT_TRUE(items.ok()) << items.error();
    ASSERT_EQ(items->size(), 2u);
    EXPECT_EQ((*items)[0].unit_symbol, "Box");
    EXPECT_EQ((*items)[1].unit_symbol, "Pcs");
    EXPECT_EQ((*items)[0].opening_val + (*items)[1].opening_val, stock_ledger);

    auto debtor = db_->get_ledger_by_id(kDebtor);
    ASSERT_TRUE(debtor.ok() && debtor->has_value());
    EXPECT_EQ((**debtor).group_name, "Sundry Debtors");
    EXPECT_EQ((**debtor).gstin, "07RIDAZ0000U1V5");
    EXPECT_EQ((**debtor).registration_type, "Regular");
}

TEST_F(SeedTest, ReopeningFillsOnlyTheEmptyTables) {
    db_.reset();
    raw_exec(path_, "DELETE FROM godowns; DELETE FROM cost_centres; DELETE FROM ledgers;"
                    "UPDATE account_groups SET name = 'Debtors' WHERE name = 'Sundry Debtors';");
    auto db = Database::open(path_);
    ASSERT_TRUE(db.ok()) << db.error();
    EXPECT_EQ(count(path_, "godowns"), 3);
    EXPECT_EQ(count(path_, "cost_centres"), 3);
    EXPECT_EQ(count(path_, "ledgers"), 15);
    EXPECT_EQ(count(path_, "account_groups"), 28);
    EXPECT_EQ(count(path_, "companies"), 1);
    // A ledger whose group company 1 lacks is filed under group 1.
    EXPECT_EQ(raw_int(path_, "SELECT group_id FROM ledgers WHERE name = 'Dhanvek Stores Delhi'"), 1);
}

TEST_F(SeedTest, FailedSeedingLeavesNoHalfFilledTable) {
    db_.reset();
    raw_exec(path_, "DELETE FROM ledgers;"
                    "CREATE TRIGGER t BEFORE INSERT ON ledgers WHEN NEW.name = 'Profit & Loss A/c'"
                    " BEGIN SELECT RAISE(ABORT, 'disk on fire'); END;");
    ::testing::internal::CaptureStderr();
    auto failed = Database::open(path_);
    const std::string err = ::testing::internal::GetCapturedStderr();
    ASSERT_FALSE(failed.ok());
    EXPECT_EQ(failed.error(), "disk on fire");
    EXPECT_EQ(err.rfind("[DB-FAIL] seed_defaults: ", 0), 0u) << err;
    EXPECT_NE(err.find("disk on fire"), std::string::npos);
    EXPECT_EQ(count(path_, "ledgers"), 0);

    raw_exec(path_, "DROP TRIGGER t");
    ASSERT_TRUE(Database::open(path_).ok());
    EXPECT_EQ(count(path_, "ledgers"), 15);
}

TEST_F(SeedTest, NewCompanyGetsItsOwnDefaultChart) {
    Company c = company_named("Keshav Agencies");
    c.id = 77;  // ignored
    auto a = db_->create_company(c);
    auto b = db_->create_company(company_named("Second Agencies"));
    ASSERT_TRUE(a.ok() && b.ok());
    EXPECT_EQ(*a, 2);
    EXPECT_EQ(*b, 3);

    auto stored = db_->get_company(*a);
    ASSERT_TRUE(stored.ok()) << stored.error();
    EXPECT_EQ(stored->financial_year_from, "");
    EXPECT_EQ(stored->currency_symbol, "");
    EXPECT_EQ(stored->pincode, "");

    for (int64_t id : {*a, *b}) {
        const std::string cid = std::to_string(id);
        EXPECT_EQ(raw_int(path_, "SELECT COUNT(*) FROM account_groups WHERE company_id = " + cid), 28);
        EXPECT_EQ(raw_int(path_, "SELECT COUNT(*) FROM units WHERE company_id = " + cid), 6);
        EXPECT_EQ(raw_int(path_, "SELECT COUNT(*) FROM ledgers WHERE company_id = " + cid +
                                     " AND opening_balance = 0.0"),
                  10);
        // Every parent and every ledger's group is the company's own.
        EXPECT_EQ(raw_int(path_, "SELECT COUNT(*) FROM account_groups c JOIN account_groups p ON c.parent_id = p.id "
                                 "WHERE c.company_id = " + cid + " AND p.company_id = " + cid),
                  13);
        EXPECT_EQ(raw_int(path_, "SELECT COUNT(*) FROM ledgers l JOIN account_groups g ON l.group_id = g.id "
                                 "WHERE l.company_id = " + cid + " AND g.company_id = " + cid),
                  10);
    }
    EXPECT_EQ(raw_text(path_, "SELECT g.name FROM ledgers l JOIN account_groups g ON l.group_id = g.id "
                              "WHERE l.company_id = 2 AND l.name = 'Round Off'"),
              "Indirect Expenses");
}

TEST_F(SeedTest, FailedCompanyCreationLeavesNothingListed) {
    const int64_t rows_before = raw_int(path_, "SELECT (SELECT COUNT(*) FROM companies) + "
                                               "(SELECT COUNT(*) FROM account_groups) + (SELECT COUNT(*) FROM units)");
    auto dup = db_->create_company(company_named("Varnel Trading Co."));
    ASSERT_FALSE(dup.ok());
    EXPECT_EQ(dup.error(), "UNIQUE constraint failed: companies.name");

    raw_exec(path_, "CREATE TRIGGER t BEFORE INSERT ON ledgers WHEN NEW.name = 'IGST'"
                    " BEGIN SELECT RAISE(ABORT, 'no more ledgers'); END;");
    auto half = db_->create_company(company_named("Half Made"));
    ASSERT_FALSE(half.ok());
    EXPECT_EQ(half.error(), "no more ledgers");
    auto list = db_->get_companies();
    ASSERT_TRUE(list.ok());
    EXPECT_EQ(list->size(), 1u);
    EXPECT_EQ(raw_int(path_, "SELECT (SELECT COUNT(*) FROM companies) + "
                             "(SELECT COUNT(*) FROM account_groups) + (SELECT COUNT(*) FROM units)"),
              rows_before);
}

}  // namespace
}  // namespace zelvora::testing
