// The sample company seeded into an empty file, and new companies with
// their default chart of accounts.
#include <map>

#include "books_fixture.h"

namespace zelvora::testing {
namespace {

using SeedTest = BooksTest;

// Checks the rows that Database::open seeds into a file without companies, and those that
// create_company adds for a further company. Most results are read by file path, not through db_,
// and are compared with exact counts, ids and texts. Where seeding on open is tested again, the
// Database is dropped first, the file is altered with raw_exec, and then it is reopened. The
// failure tests plant a trigger that aborts on one ledger name and then look for leftovers. count
// pastes the table name straight into the SQL, so it is given plain table names only.
int64_t count(const std::string& path, const std::string& table) {
    return raw_int(path, "SELECT COUNT(*) FROM " + table);
}

TEST_F(SeedTest, FreshFileHoldsTheSampleCompanyNumberedInOrder) {
    // The 28 groups are 15 primary ones and 13 children, a split that the queries below rely on.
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
    // The || operator joins text, so the lowest id 16 and the highest id 28 come back as 1628. One
    // number thus pins both ends of the child groups' id range.
    EXPECT_EQ(raw_int(path_, "SELECT MIN(id) || MAX(id) FROM account_groups WHERE is_primary = 0"), 1628);
    // The inner join drops primary groups, which have no parent. A result of 13 therefore means
    // that every child group has its parent's nature, as Bank Accounts and Current Assets are both
    // Assets.
    EXPECT_EQ(raw_int(path_, "SELECT COUNT(*) FROM account_groups c JOIN account_groups p ON c.parent_id = p.id "
                             "WHERE c.nature = p.nature"),
              13);
    EXPECT_EQ(raw_int(path_, "SELECT id FROM units WHERE symbol = 'Box'"), 3);
    // kBank and kDebtor are fixed ids, so inserting the sample ledgers in another order would
    // break whatever uses them.
    EXPECT_EQ(raw_int(path_, "SELECT id FROM ledgers WHERE name = 'State Bank of India'"), kBank);

    // The sample books open balanced, and the stock items add up to the
    // stock ledger.
    auto ledgers = db_->get_ledgers(1);
    ASSERT_TRUE(ledgers.ok()) << ledgers.error();
    double debit = 0, credit = 0, stock_ledger = 0;
    // The side of a balance is held in is_debit and not in its sign, so the two sides are summed
    // apart: 25000 + 150000 + 45000 makes 220000 debit, against 220000 credit on Owner Capital
    // A/c.
    for (const auto& l : *ledgers) {
        (l.is_debit ? debit : credit) += l.opening_balance;
        if (l.name == "Stock-in-Hand") stock_ledger = l.opening_balance;
    }
    // Exact comparison of doubles works here because the amounts are whole numbers, which add up
    // without rounding.
    EXPECT_EQ(debit, 220000.0);
    EXPECT_EQ(debit, credit);
    auto items = db_->get_stock_items(1);
    ASSERT_TRUE(items.ok()) << items.error();
    ASSERT_EQ(items->size(), 2u);
    EXPECT_EQ((*items)[0].unit_symbol, "Box");
    EXPECT_EQ((*items)[1].unit_symbol, "Pcs");
    // 50 boxes at 600 give 30000 and 100 pieces at 150 give 15000, together the 45000 of the
    // Stock-in-Hand ledger.
    EXPECT_EQ((*items)[0].opening_val + (*items)[1].opening_val, stock_ledger);

    auto debtor = db_->get_ledger_by_id(kDebtor);
    // The result wraps an optional: ok() covers the query and has_value() a ledger being found,
    // which is why the fields below take two dereferences.
    ASSERT_TRUE(debtor.ok() && debtor->has_value());
    EXPECT_EQ((**debtor).group_name, "Sundry Debtors");
    EXPECT_EQ((**debtor).gstin, "07RIDAZ0000U1V5");
    EXPECT_EQ((**debtor).registration_type, "Regular");
}

// Rows that refer to others go before the rows they refer to, with companies last, so the order
// also holds where foreign keys are enforced. The final semicolon matters, because a later test
// appends another statement to this text.
const char* const kEmptyEveryTable =
    "DELETE FROM inventory_entries; DELETE FROM voucher_entries; DELETE FROM vouchers; DELETE FROM audit_trail;"
    "DELETE FROM stock_items; DELETE FROM stock_groups; DELETE FROM godowns; DELETE FROM cost_centres;"
    "DELETE FROM ledgers; DELETE FROM units; DELETE FROM account_groups; DELETE FROM companies;";

// Sample masters go only into a new file: books that have a company keep
// the tables they have, empty ones included.
TEST_F(SeedTest, ReopeningBooksThatHaveACompanySeedsNothing) {
    // The Database is let go before the file is changed, so that the open below meets the file in
    // its altered state.
    db_.reset();
    raw_exec(path_, "DELETE FROM godowns; DELETE FROM cost_centres; DELETE FROM stock_items;");
    auto db = Database::open(path_);
    ASSERT_TRUE(db.ok()) << db.error();
    // These tables are empty, but the company row is still there, and that row decides: open must
    // leave them at zero.
    EXPECT_EQ(count(path_, "godowns"), 0);
    EXPECT_EQ(count(path_, "cost_centres"), 0);
    EXPECT_EQ(count(path_, "stock_items"), 0);
    // Still 15, so reopening did not add the sample ledgers a second time.
    EXPECT_EQ(count(path_, "ledgers"), 15);
    // Calling the seeding directly on open books must come to the same decision as open does.
    ASSERT_TRUE((*db)->seed_defaults().ok());
    EXPECT_EQ(count(path_, "stock_items"), 0);

    // A file whose every company is gone is new books again.
    db->reset();
    raw_exec(path_, kEmptyEveryTable);
    ASSERT_EQ(count(path_, "ledgers"), 0);
    // The returned Database is not kept; the counts below look at what this open left in the file.
    ASSERT_TRUE(Database::open(path_).ok());
    EXPECT_EQ(count(path_, "companies"), 1);
    EXPECT_EQ(count(path_, "ledgers"), 15);
    EXPECT_EQ(count(path_, "godowns"), 3);
    EXPECT_EQ(count(path_, "stock_items"), 2);
}

TEST_F(SeedTest, FailedSeedingLeavesNoHalfFilledTable) {
    db_.reset();
    // The deletes run first, so the trigger meets a file without companies, which open will try to
    // seed. Profit & Loss A/c is the fifth sample ledger, so four are already in when it fails.
    // RAISE(ABORT) undoes only the failing statement; the earlier rows go only if the whole
    // seeding is rolled back.
    raw_exec(path_, std::string(kEmptyEveryTable) +
                    "CREATE TRIGGER t BEFORE INSERT ON ledgers WHEN NEW.name = 'Profit & Loss A/c'"
                    " BEGIN SELECT RAISE(ABORT, 'disk on fire'); END;");
    ::testing::internal::CaptureStderr();
    auto failed = Database::open(path_);
    // The captured text is fetched before the first ASSERT, because an early return would leave
    // the capture running into later tests.
    const std::string err = ::testing::internal::GetCapturedStderr();
    ASSERT_FALSE(failed.ok());
    EXPECT_EQ(failed.error(), "disk on fire");
    // rfind with position 0 can match only at the very start, so this is a starts-with test.
    EXPECT_EQ(err.rfind("[DB-FAIL] seed_defaults: ", 0), 0u) << err;
    EXPECT_NE(err.find("disk on fire"), std::string::npos);
    // The line names the failing statement's own result code, not the
    // cleared state after the rollback.
    EXPECT_NE(err.find("SQLite error 1811 (constraint failed)"), std::string::npos) << err;
    EXPECT_EQ(count(path_, "ledgers"), 0);
    EXPECT_EQ(count(path_, "companies"), 0);  // the company row went with the rest

    // The failed attempt left no company behind, so with the trigger gone the next open seeds from
    // the beginning.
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
    // The sample company holds id 1, so the new ones follow as 2 and 3, and the 77 set above has
    // no effect.
    EXPECT_EQ(*a, 2);
    EXPECT_EQ(*b, 3);

    auto stored = db_->get_company(*a);
    ASSERT_TRUE(stored.ok()) << stored.error();
    EXPECT_EQ(stored->financial_year_from, "2026-04-01");
    // The rupee sign belongs to the sample company's row; here the symbol reads back as empty
    // text.
    EXPECT_EQ(stored->currency_symbol, "");
    EXPECT_EQ(stored->pincode, "");

    // Two companies are checked because ids that happened to fit the first one would not fit the
    // second.
    for (int64_t id : {*a, *b}) {
        const std::string cid = std::to_string(id);
        EXPECT_EQ(raw_int(path_, "SELECT COUNT(*) FROM account_groups WHERE company_id = " + cid), 28);
        EXPECT_EQ(raw_int(path_, "SELECT COUNT(*) FROM units WHERE company_id = " + cid), 6);
        // The zero balance is part of the count, so a default ledger that opened with an amount
        // would be left out and the result would fall below 10.
        EXPECT_EQ(raw_int(path_, "SELECT COUNT(*) FROM ledgers WHERE company_id = " + cid +
                                     " AND opening_balance = 0.0"),
                  10);
        // Every parent and every ledger's group is the company's own.
        EXPECT_EQ(raw_int(path_, "SELECT COUNT(*) FROM account_groups c JOIN account_groups p ON c.parent_id = p.id "
                                 "WHERE c.company_id = " + cid + " AND p.company_id = " + cid),
                  13);
        // The same test for ledgers: one placed in another company's group would make this less
        // than 10.
        EXPECT_EQ(raw_int(path_, "SELECT COUNT(*) FROM ledgers l JOIN account_groups g ON l.group_id = g.id "
                                 "WHERE l.company_id = " + cid + " AND g.company_id = " + cid),
                  10);
    }
    // The literal 2 is the id of the first new company, asserted above.
    EXPECT_EQ(raw_text(path_, "SELECT g.name FROM ledgers l JOIN account_groups g ON l.group_id = g.id "
                              "WHERE l.company_id = 2 AND l.name = 'Round Off'"),
              "Indirect Expenses");
}

TEST_F(SeedTest, FailedCompanyCreationLeavesNothingListed) {
    // One sum covers three tables: 1 company, 28 groups and 6 units make 35. A second company kept
    // in full would raise it to 70.
    const int64_t rows_before = raw_int(path_, "SELECT (SELECT COUNT(*) FROM companies) + "
                                               "(SELECT COUNT(*) FROM account_groups) + (SELECT COUNT(*) FROM units)");
    // The name is already taken by the sample company, and SQLite's own message is expected back
    // unchanged.
    auto dup = db_->create_company(company_named("Varnel Trading Co."));
    ASSERT_FALSE(dup.ok());
    EXPECT_EQ(dup.error(), "UNIQUE constraint failed: companies.name");

    // db_ stays open here; SQLite notices a changed schema, so the trigger applies to its next
    // insert. IGST is the seventh default ledger, so the company and six ledgers are already
    // written when the abort comes.
    raw_exec(path_, "CREATE TRIGGER t BEFORE INSERT ON ledgers WHEN NEW.name = 'IGST'"
                    " BEGIN SELECT RAISE(ABORT, 'no more ledgers'); END;");
    auto half = db_->create_company(company_named("Half Made"));
    ASSERT_FALSE(half.ok());
    EXPECT_EQ(half.error(), "no more ledgers");
    auto list = db_->get_companies();
    ASSERT_TRUE(list.ok());
    EXPECT_EQ(list->size(), 1u);
    // Groups and units are counted as well, since the company list alone would not show rows left
    // behind without their company.
    EXPECT_EQ(raw_int(path_, "SELECT (SELECT COUNT(*) FROM companies) + "
                             "(SELECT COUNT(*) FROM account_groups) + (SELECT COUNT(*) FROM units)"),
              rows_before);
}

}  // namespace
}  // namespace zelvora::testing

namespace zelvora::testing {
namespace {

// Every row of `sql`, columns joined by '|', rows by '\n'.
std::string raw_rows(const std::string& path, const std::string& sql) {
    sqlite3* db = nullptr;
    // A connection of its own sees only committed rows, not what db_ might still hold in an open
    // transaction.
    sqlite3_open(path.c_str(), &db);
    sqlite3_stmt* st = nullptr;
    std::string out;
    // When the SQL does not compile, st stays null: the failure is recorded, the loop is skipped
    // and the caller gets an empty string.
    if (sqlite3_prepare_v2(db, sql.c_str(), -1, &st, nullptr) != SQLITE_OK) ADD_FAILURE() << sqlite3_errmsg(db);
    while (st && sqlite3_step(st) == SQLITE_ROW) {
        for (int i = 0; i < sqlite3_column_count(st); ++i) {
            if (i) out += '|';
            // SQLite converts numbers to text here, so a REAL zero appears as 0.0 and an INTEGER
            // zero as 0. The expected texts below therefore also pin how a value is stored.
            const unsigned char* t = sqlite3_column_text(st, i);
            // SQL NULL arrives as a null pointer and is written as the word NULL, which keeps it
            // apart from empty text.
            out += t ? reinterpret_cast<const char*>(t) : "NULL";
        }
        out += '\n';
    }
    // The statement is finalized first because sqlite3_close refuses to close a connection that
    // still has one. Finalizing a null statement does nothing.
    sqlite3_finalize(st);
    sqlite3_close(db);
    return out;
}

// The seeded rows, value for value: the reports, the importers and the page
// find these groups, ledgers and units by their exact names.
TEST_F(SeedTest, SampleCompanyRowsAreExactlyTheDefaults) {
    // The email is only tested for being non-empty, which prints as the closing 1. The gstin has
    // to agree with two other columns: it begins with state code 07, followed by the pan
    // AAACV1234F.
    EXPECT_EQ(raw_rows(path_, "SELECT id, name, financial_year_from, books_from, state, state_code, pincode, gstin, "
                              "pan, currency_symbol, phone, email <> '' FROM companies"),
              "1|Varnel Trading Co.|2026-04-01|2026-04-01|Delhi|07|110006|07AAACV1234F1Z8|AAACV1234F|\u20b9|"
              "+91 98765 43210|1\n");

    // LEFT JOIN keeps the 15 primary groups, whose missing parent prints as a dash; an inner join
    // would return rows 16 to 28 only.
    EXPECT_EQ(raw_rows(path_, "SELECT g.id, g.company_id, g.name, IFNULL(p.name, '-'), g.nature, g.is_primary "
                              "FROM account_groups g LEFT JOIN account_groups p ON p.id = g.parent_id ORDER BY g.id"),
              "1|1|Capital Account|-|Liabilities|1\n"
              "2|1|Current Assets|-|Assets|1\n"
              "3|1|Current Liabilities|-|Liabilities|1\n"
              "4|1|Fixed Assets|-|Assets|1\n"
              "5|1|Investments|-|Assets|1\n"
              "6|1|Loans (Liability)|-|Liabilities|1\n"
              "7|1|Direct Expenses|-|Expenses|1\n"
              "8|1|Direct Incomes|-|Income|1\n"
              "9|1|Indirect Expenses|-|Expenses|1\n"
              "10|1|Indirect Incomes|-|Income|1\n"
              "11|1|Purchase Accounts|-|Expenses|1\n"
              "12|1|Sales Accounts|-|Income|1\n"
              "13|1|Suspense Account|-|Liabilities|1\n"
              "14|1|Branch / Divisions|-|Liabilities|1\n"
              "15|1|Misc. Expenses (ASSET)|-|Assets|1\n"
              "16|1|Bank Accounts|Current Assets|Assets|0\n"
              "17|1|Cash-in-Hand|Current Assets|Assets|0\n"
              "18|1|Deposits (Asset)|Current Assets|Assets|0\n"
              "19|1|Loans & Advances (Asset)|Current Assets|Assets|0\n"
              "20|1|Stock-in-Hand|Current Assets|Assets|0\n"
              "21|1|Sundry Debtors|Current Assets|Assets|0\n"
              "22|1|Duties & Taxes|Current Liabilities|Liabilities|0\n"
              "23|1|Provisions|Current Liabilities|Liabilities|0\n"
              "24|1|Sundry Creditors|Current Liabilities|Liabilities|0\n"
              "25|1|Bank OD A/c|Loans (Liability)|Liabilities|0\n"
              "26|1|Secured Loans|Loans (Liability)|Liabilities|0\n"
              "27|1|Unsecured Loans|Loans (Liability)|Liabilities|0\n"
              "28|1|Reserves & Surplus|Capital Account|Liabilities|0\n");

    // The ids matter as much as the texts, because stock items refer to units by id: Box is 3 and
    // Pcs is 2.
    EXPECT_EQ(raw_rows(path_, "SELECT id, company_id, symbol, formal_name, uqc, decimal_places FROM units ORDER BY id"),
              "1|1|Nos|Numbers|NOS|0\n"
              "2|1|Pcs|Pieces|PCS|0\n"
              "3|1|Box|Boxes|BOX|0\n"
              "4|1|Kg|Kilograms|KGS|2\n"
              "5|1|Mtr|Meters|MTR|2\n"
              "6|1|Ltr|Liters|LTR|2\n");

    // printf fixes the balance at two decimals, while credit_limit prints in SQLite's own form as
    // 0.0. The bracketed test folds five columns into the last field, which is 1 only when all
    // five are NULL. Empty text in any of them would give 0, so unset details have to be stored as
    // NULL.
    EXPECT_EQ(raw_rows(path_, "SELECT l.id, l.company_id, l.name, g.name, printf('%.2f', l.opening_balance), "
                              "l.is_debit, IFNULL(l.state, 'NULL'), IFNULL(l.state_code, 'NULL'), "
                              "IFNULL(l.gstin, 'NULL'), IFNULL(l.address, 'NULL'), l.registration_type, "
                              "l.credit_period_days, l.credit_limit, "
                              "(l.pincode IS NULL AND l.pan IS NULL AND l.bank_name IS NULL AND l.account_no IS NULL "
                              "AND l.ifsc_code IS NULL) "
                              "FROM ledgers l JOIN account_groups g ON g.id = l.group_id ORDER BY l.id"),
              "1|1|Owner Capital A/c|Capital Account|220000.00|0|NULL|NULL|NULL|NULL|Regular|0|0.0|1\n"
              "2|1|Cash|Cash-in-Hand|25000.00|1|NULL|NULL|NULL|NULL|Regular|0|0.0|1\n"
              "3|1|State Bank of India|Bank Accounts|150000.00|1|NULL|NULL|NULL|NULL|Regular|0|0.0|1\n"
              "4|1|Stock-in-Hand|Stock-in-Hand|45000.00|1|NULL|NULL|NULL|NULL|Regular|0|0.0|1\n"
              "5|1|Profit & Loss A/c|Capital Account|0.00|0|NULL|NULL|NULL|NULL|Regular|0|0.0|1\n"
              "6|1|CGST|Duties & Taxes|0.00|1|NULL|NULL|NULL|NULL|Regular|0|0.0|1\n"
              "7|1|SGST|Duties & Taxes|0.00|1|NULL|NULL|NULL|NULL|Regular|0|0.0|1\n"
              "8|1|IGST|Duties & Taxes|0.00|1|NULL|NULL|NULL|NULL|Regular|0|0.0|1\n"
              "9|1|Sales Account (18% GST)|Sales Accounts|0.00|0|NULL|NULL|NULL|NULL|Regular|0|0.0|1\n"
              "10|1|Purchase Account (18% GST)|Purchase Accounts|0.00|1|NULL|NULL|NULL|NULL|Regular|0|0.0|1\n"
              "11|1|Round Off|Indirect Expenses|0.00|0|NULL|NULL|NULL|NULL|Regular|0|0.0|1\n"
              "12|1|Dhanvek Stores Delhi|Sundry Debtors|0.00|1|Delhi|07|07RIDAZ0000U1V5|"
              "Shop 12, Chandni Chowk, Delhi - 110006|Regular|0|0.0|1\n"
              "13|1|Torvane India Limited|Sundry Creditors|0.00|0|Rajasthan|08|08AAACT1234F1Z1|"
              "Plot 14, Industrial Area, Jaipur, Rajasthan|Regular|0|0.0|1\n"
              "14|1|Brenvik Limited|Sundry Creditors|0.00|0|Haryana|06|06AAACB5678B1Z3|"
              "Plot 9, Industrial Estate, Faridabad, Haryana|Regular|0|0.0|1\n"
              "15|1|Solvane Company Limited|Sundry Creditors|0.00|0|Karnataka|29|29AAACS9012K1Z9|"
              "Plot 21, Industrial Suburb, Mysuru, Karnataka|Regular|0|0.0|1\n");

    // The unit is shown by its symbol, so a wrong unit_id appears as a wrong word. The group
    // prints as NULL, in line with the empty stock_groups table.
    EXPECT_EQ(raw_rows(path_, "SELECT s.id, s.company_id, s.name, u.symbol, s.hsn_sac, s.taxability, s.gst_rate, "
                              "s.opening_qty, s.opening_rate, s.opening_val, IFNULL(s.stock_group_id, 'NULL') "
                              "FROM stock_items s JOIN units u ON u.id = s.unit_id ORDER BY s.id"),
              "1|1|Basmati Rice Premium 10kg|Box|1006|Taxable|18.0|50.0|600.0|30000.0|NULL\n"
              "2|1|LED Tube Light 20W|Pcs|8539|Taxable|18.0|100.0|150.0|15000.0|NULL\n");

    EXPECT_EQ(raw_rows(path_, "SELECT id, company_id, name, address FROM godowns ORDER BY id"),
              "1|1|Main Location|Chandni Chowk Godown, Delhi\n"
              "2|1|Central Warehouse Delhi|Okhla Industrial Area, Phase II, Delhi\n"
              "3|1|Mumbai Depot|Bhiwandi Logistics Park, Mumbai\n");
    EXPECT_EQ(raw_rows(path_, "SELECT id, company_id, name, category FROM cost_centres ORDER BY id"),
              "1|1|Corporate HQ|Management\n"
              "2|1|North Region Sales|Sales & Marketing\n"
              "3|1|Warehouse Operations|Logistics\n");
}

TEST_F(SeedTest, NewCompanyLedgersAreTheTenDefaults) {
    Company c = company_named("Keshav Agencies");
    // A symbol other than the rupee sign, so the last check can tell a stored value from a
    // default.
    c.currency_symbol = "Rs";
    auto id = db_->create_company(c);
    ASSERT_TRUE(id.ok()) << id.error();
    const std::string cid = std::to_string(*id);
    // The join also demands the ledger's own company, so a ledger tied to a foreign group would
    // vanish from the list. Compared with the sample company, Bank Account stands in for State
    // Bank of India, and the Stock-in-Hand ledger and the four trading parties are absent.
    EXPECT_EQ(raw_rows(path_, "SELECT l.name, g.name, l.opening_balance, l.is_debit, l.registration_type "
                              "FROM ledgers l JOIN account_groups g ON g.id = l.group_id AND g.company_id = l.company_id "
                              "WHERE l.company_id = " + cid + " ORDER BY l.id"),
              "Owner Capital A/c|Capital Account|0.0|0|Regular\n"
              "Cash|Cash-in-Hand|0.0|1|Regular\n"
              "Bank Account|Bank Accounts|0.0|1|Regular\n"
              "Profit & Loss A/c|Capital Account|0.0|0|Regular\n"
              "CGST|Duties & Taxes|0.0|1|Regular\n"
              "SGST|Duties & Taxes|0.0|1|Regular\n"
              "IGST|Duties & Taxes|0.0|1|Regular\n"
              "Sales Account (18% GST)|Sales Accounts|0.0|0|Regular\n"
              "Purchase Account (18% GST)|Purchase Accounts|0.0|1|Regular\n"
              "Round Off|Indirect Expenses|0.0|0|Regular\n");
    // The same chart and units as the sample company, under the new company's own ids.
    const char* chart = "SELECT g.name, IFNULL(p.name, '-'), g.nature, g.is_primary FROM account_groups g "
                        "LEFT JOIN account_groups p ON p.id = g.parent_id WHERE g.company_id = ";
    // Parents are compared by name because the two companies' group ids differ. The second text is
    // wrapped in std::string since two C strings cannot be added, whereas the first has cid to
    // make the sum a string.
    EXPECT_EQ(raw_rows(path_, chart + cid + " ORDER BY g.id"), raw_rows(path_, std::string(chart) + "1 ORDER BY g.id"));
    const char* units = "SELECT symbol, formal_name, uqc, decimal_places FROM units WHERE company_id = ";
    // Ids serve only for sorting here and are left out of the columns, as they differ between the
    // companies.
    EXPECT_EQ(raw_rows(path_, units + cid + " ORDER BY id"), raw_rows(path_, std::string(units) + "1 ORDER BY id"));
    EXPECT_EQ(raw_text(path_, "SELECT currency_symbol FROM companies WHERE id = " + cid), "Rs");
}

}  // namespace
}  // namespace zelvora::testing
