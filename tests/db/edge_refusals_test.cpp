// The edge of the books: every writing operation refuses what the tables
// cannot hold, names the field, and leaves the file exactly as it was.
#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "books_fixture.h"
#include "support/books_dump.h"

namespace zelvora::testing {
namespace {

using EdgeTest = BooksTest;

// One way to break a voucher. The caller passes spoil a valid two-line voucher, and the refusal
// must then contain error as a substring, so text around it may vary. A new case should break one
// rule and leave the others kept; otherwise another check may answer first with a different text.
struct VoucherCase {
    const char* what;
    std::function<void(Voucher&)> spoil;
    const char* error;  // a part of the refusal's text
};

const std::vector<VoucherCase>& voucher_cases() {
    // The table is built on the first call and lives until the program ends, so the reference
    // handed out stays valid.
    static const std::vector<VoucherCase> cases = {
        {"a day February lacks", [](Voucher& v) { v.date = "2026-02-30"; }, "date '2026-02-30' is not a real date"},
        {"day first", [](Voucher& v) { v.date = "31-12-2026"; }, "date '31-12-2026' is not a real date"},
        {"slashes", [](Voucher& v) { v.date = "2026/05/06"; }, "date '2026/05/06' is not a real date"},
        {"a five-digit year", [](Voucher& v) { v.date = "99999-01-01"; }, "date '99999-01-01' is not a real date"},
        {"no date", [](Voucher& v) { v.date = ""; }, "date is required"},
        {"before the year", [](Voucher& v) { v.date = "2026-03-31"; },
         "date 2026-03-31 is before the start of the company's current financial year (2026-04-01)"},
        {"not a number", [](Voucher& v) { v.entries[0].amount = v.entries[1].amount = NAN; },
         "entries[0].amount is not a finite number"},
        {"infinite", [](Voucher& v) { v.entries[1].amount = INFINITY; }, "entries[1].amount is not a finite number"},
        {"a zero leg", [](Voucher& v) { v.entries.push_back(entry(kCgst, 0, false)); },
         "entries[2].amount must be above zero"},
        {"a negative leg",
         [](Voucher& v) {
             // The credit side is kept equal to the debit of 100: 200 + (-100) = 100. A check on
             // the totals alone would accept this voucher, so the refusal must come from looking
             // at the single leg.
             v.entries[1].amount = 200;
             v.entries.push_back(entry(kCgst, -100, false));
         },
         "entries[2].amount must be above zero"},
        {"debits only", [](Voucher& v) { v.entries[1].is_debit = true; },
         "a voucher needs at least one debit and one credit"},
        {"beyond ten lakh crore", [](Voucher& v) { v.entries[0].amount = v.entries[1].amount = 1e13 + 0.01; },
         "entries[0].amount is beyond what the books hold"},
        {"the largest double below 10^15",
         [](Voucher& v) { v.entries[0].amount = v.entries[1].amount = 999999999999999.99; },
         "entries[0].amount is beyond what the books hold"},
        {"a total beyond the books", [](Voucher& v) { v.total_amount = 1.7e308; },
         "total_amount is beyond what the books hold"},
        {"no voucher number", [](Voucher& v) { v.voucher_number = ""; }, "voucher_number must not be empty"},
        {"a blank voucher number", [](Voucher& v) { v.voucher_number = " \t\u00a0"; },
         "voucher_number must not be empty"},
        {"a control character", [](Voucher& v) { v.voucher_number = "S-\x01"; },
         "voucher_number must not contain control characters"},
        {"a number of 201 characters", [](Voucher& v) { v.voucher_number = std::string(201, '7'); },
         "voucher_number is longer than 200 characters"},
        {"no voucher type", [](Voucher& v) { v.voucher_type = ""; }, "voucher_type must not be empty"},
        {"10 001 lines",
         [](Voucher& v) {
             // 5000 debits and 5001 credits make 10001 lines, one more than the limit named in the
             // refusal.
             v.entries.assign(5000, entry(kDebtor, 1, true));
             v.entries.insert(v.entries.end(), 5001, entry(kSales, 1, false));
             v.entries.back().amount = 1;
             // Evens out the sides: 4999 debits of 1 and one of 2 make 5001, which equals 5001
             // credits of 1. The number of lines is then the rule left to break.
             v.entries[0].amount = 2;
         },
         "A voucher holds at most 10000 entries"},
        {"a bank date that is none", [](Voucher& v) { v.entries[0].bank_date = "2026-13-01"; },
         "entries[0].bank_date '2026-13-01' is not a real date"},
        {"an item quantity that is no number",
         [](Voucher& v) {
             // The accounting lines stay valid, so the refusal has to come from the inventory
             // list, which is checked under its own field name and index.
             InventoryEntry line;
             line.stock_item_id = 1;
             line.quantity = NAN;
             v.inventory.push_back(line);
         },
         "inventory[0].quantity is not a finite number"},
    };
    return cases;
}

// Runs each case through both writing paths, so a rule enforced on creation but missed on
// alteration shows up. The dump is taken once, before the loop: a row written by one case would
// make that case and the later ones differ.
TEST_F(EdgeTest, BadVouchersAreRefusedOnCreationAndAlterationWritingNothing) {
    // Gives the alterations a stored voucher to aim at. It is the first in these books, so its id
    // is 1.
    ASSERT_TRUE(db_->create_voucher(sales_voucher("S-1", 100)).ok());
    const std::string before = dump_books(path_);
    for (const auto& c : voucher_cases()) {
        SCOPED_TRACE(c.what);
        // The number differs from the stored S-1, so a clash of numbers cannot stand in for the
        // refusal the case expects. The voucher is made anew each time because spoil changes it in
        // place.
        Voucher v = sales_voucher("S-2", 100);
        c.spoil(v);
        auto created = db_->create_voucher(v);
        // A fatal check here ends the whole test and not just this case, which also keeps error()
        // from being asked of a success.
        ASSERT_FALSE(created.ok());
        EXPECT_NE(created.error().find(c.error), std::string::npos) << created.error();

        // The same spoiled voucher now goes to update_voucher, pointed at the stored S-1.
        v.id = 1;
        auto altered = db_->update_voucher(v);
        ASSERT_FALSE(altered.ok());
        EXPECT_NE(altered.error().find(c.error), std::string::npos) << altered.error();
        // Compared after both attempts, so a trace left by either the creation or the alteration
        // is caught.
        EXPECT_EQ(dump_books(path_), before);
    }
}

// The counterpart of the refusals: values lying exactly on a limit pass. A number of 200
// characters and amounts of 1e13 are accepted, where 201 characters and 1e13 + 0.01 are refused.
TEST_F(EdgeTest, TheBoundariesAreAccepted) {
    Voucher v = sales_voucher(std::string(200, '7'), 1e13);
    // The first day of the financial year belongs to it; 2026-03-31, one day earlier, is refused
    // in the table above.
    v.date = "2026-04-01";
    v.entries[0].bank_date = "";  // no bank date
    ASSERT_TRUE(db_->create_voucher(v).ok());
    Ledger l;
    l.company_id = 1;
    l.group_id = 1;
    // A limit counted in bytes would refuse this name, because the last letter takes two bytes in
    // UTF-8.
    l.name = std::string(199, 'a') + "\u00fc";  // 200 characters, 201 bytes
    // An opening balance may be negative, and the limit of 1e13 is included on that side too.
    l.opening_balance = -1e13;
    ASSERT_TRUE(db_->create_ledger(l).ok());
}

// The same promise for the other records. The builders below start from a valid record and let the
// case spoil it, so the expected text belongs to the spoiled field. All cases run on one database,
// which works because a refused write leaves nothing behind for the next case to trip over.
TEST_F(EdgeTest, BadMastersAndCompaniesAreRefusedWritingNothing) {
    auto ledger = [](std::function<void(Ledger&)> spoil) {
        Ledger l;
        l.company_id = 1;
        l.group_id = 1;
        l.name = "Fresh Ledger";
        spoil(l);
        return l;
    };
    // Taxability has to be filled in here: the schema's CHECK refuses an empty one, and that could
    // hide the refusal a case is after.
    auto item = [](std::function<void(StockItem&)> spoil) {
        StockItem s;
        s.company_id = 1;
        s.unit_id = 1;
        s.name = "Fresh Item";
        s.taxability = "Taxable";
        spoil(s);
        return s;
    };
    auto company = [](std::function<void(Company&)> spoil) {
        Company c = company_named("Fresh Books");
        spoil(c);
        return c;
    };
    // The operations return results of different types; write reduces them to a plain Status so
    // that one table and one loop can serve them all.
    struct Case {
        const char* what;
        std::function<Status(Database&)> write;
        const char* error;
    };
    // Drops the value of a success and keeps the error of a failure. The parameter is generic
    // because creations, lookups and updates return different result types.
    auto status_of = [](auto result) -> Status {
        if (result.ok()) return {};
        return result.take_error();
    };
    // The lambdas capture the builders above by reference, so the table must not outlive this
    // function.
    const Case cases[] = {
        {"an empty ledger name", [&](Database& db) { return status_of(db.create_ledger(ledger([](Ledger& l) { l.name = ""; }))); },
         "name must not be empty"},
        {"a blank ledger name",
         [&](Database& db) { return status_of(db.create_ledger(ledger([](Ledger& l) { l.name = " \u3000 "; }))); },
         "name must not be empty"},
        {"a line break in a name",
         [&](Database& db) { return status_of(db.create_ledger(ledger([](Ledger& l) { l.name = "A\nB"; }))); },
         "name must not contain control characters"},
        {"a C1 control in a name",
         [&](Database& db) { return status_of(db.create_ledger(ledger([](Ledger& l) { l.name = "A\u0085B"; }))); },
         "name must not contain control characters"},
        {"a name of 201 characters",
         [&](Database& db) {
             // These are one-byte letters, so bytes and characters agree here: 201 is one over the
             // limit either way.
             return status_of(db.create_ledger(ledger([](Ledger& l) { l.name = std::string(201, 'x'); })));
         },
         "name is longer than 200 characters"},
        {"an opening of 1.7e308",
         [&](Database& db) { return status_of(db.create_ledger(ledger([](Ledger& l) { l.opening_balance = 1.7e308; }))); },
         "opening_balance is beyond what the books hold"},
        {"an opening that is no number",
         [&](Database& db) { return status_of(db.create_ledger(ledger([](Ledger& l) { l.opening_balance = NAN; }))); },
         "opening_balance is not a finite number"},
        {"a credit limit beyond the books",
         [&](Database& db) { return status_of(db.create_ledger(ledger([](Ledger& l) { l.credit_limit = 1e20; }))); },
         "credit_limit is beyond what the books hold"},
        {"a ledger looked up by a blank name",
         [&](Database& db) { return status_of(db.get_or_create_ledger(1, "  ", true)); }, "name must not be empty"},
        {"an item without a name",
         [&](Database& db) { return status_of(db.create_stock_item(item([](StockItem& s) { s.name = ""; }))); },
         "name must not be empty"},
        {"a stock opening of 1.7e308",
         [&](Database& db) { return status_of(db.create_stock_item(item([](StockItem& s) { s.opening_val = 1.7e308; }))); },
         "opening_val is beyond what the books hold"},
        {"an opening rate that is infinite",
         [&](Database& db) {
             // The opening value is left alone, so the rate has to be checked in its own right.
             return status_of(db.create_stock_item(item([](StockItem& s) { s.opening_rate = INFINITY; })));
         },
         "opening_rate is not a finite number"},
        {"an opening quantity that is no number",
         [&](Database& db) { return status_of(db.create_stock_item(item([](StockItem& s) { s.opening_qty = NAN; }))); },
         "opening_qty is not a finite number"},
        {"an item looked up at an infinite rate",
         [&](Database& db) { return status_of(db.get_or_create_stock_item(1, "New Item", INFINITY)); },
         "rate is not a finite number"},
        {"a godown without a name",
         [&](Database& db) {
             // The name is left as the struct creates it, which the check treats as empty.
             Godown g;
             g.company_id = 1;
             return status_of(db.create_godown(g));
         },
         "name must not be empty"},
        {"a cost centre named with DEL",
         [&](Database& db) {
             CostCentre c;
             c.company_id = 1;
             // DEL is 0x7f, above the printable ASCII characters, so a check for codes below 0x20
             // alone would let it through.
             c.name = "North\x7f";
             return status_of(db.create_cost_centre(c));
         },
         "name must not contain control characters"},
        {"a company without a name",
         [&](Database& db) { return status_of(db.create_company(company([](Company& c) { c.name = ""; }))); },
         "name must not be empty"},
        {"a company whose year starts on no day",
         [&](Database& db) {
             return status_of(db.create_company(company([](Company& c) { c.financial_year_from = "bogus"; })));
         },
         "financial_year_from 'bogus' is not a real date"},
        {"a company without a year start",
         [&](Database& db) {
             // An empty date is answered with "is required" and a malformed one with "is not a
             // real date", as for vouchers.
             return status_of(db.create_company(company([](Company& c) { c.financial_year_from = ""; })));
         },
         "financial_year_from is required"},
        {"books from a day February lacks",
         [&](Database& db) {
             return status_of(db.create_company(company([](Company& c) { c.books_from = "2026-02-30"; })));
         },
         "books_from '2026-02-30' is not a real date"},
        {"the company renamed to nothing and a bogus year",
         [&](Database& db) {
             // Two faults at once: the name was never set and the year is bogus. The expected text
             // fixes the order, with the name reported before the year.
             Company c;
             c.id = 1;
             c.financial_year_from = "bogus";
             return status_of(db.update_company(c));
         },
         "name must not be empty"},
        {"the company given a bogus year",
         [&](Database& db) {
             // Starts from the stored company, so the name and other fields are valid and the date
             // is the one fault.
             auto c = *db.get_company(1);
             // 2026 is not a leap year, so February ends on the 28th.
             c.financial_year_from = "2026-02-29";
             return status_of(db.update_company(c));
         },
         "financial_year_from '2026-02-29' is not a real date"},
        {"a reset to a blank name",
         [&](Database& db) { return db.reset_to_clean_company(1, " ", "Delhi", "07", ""); }, "name must not be empty"},
        {"a bank date that is none",
         [&](Database& db) { return status_of(db.reconcile_bank_entry(1, std::string("31-12-2026"))); },
         "bank_date '31-12-2026' is not a real date"},
    };
    // Puts content into the dump and gives the bank date case an entry with id 1 to aim at, so
    // that its refusal is about the date and not about a missing row.
    ASSERT_TRUE(db_->create_voucher(sales_voucher("S-1", 100)).ok());
    const std::string before = dump_books(path_);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Status s = c.write(*db_);
        ASSERT_FALSE(s.ok());
        EXPECT_NE(s.error().find(c.error), std::string::npos) << s.error();
        EXPECT_EQ(dump_books(path_), before);
    }
}

// The audit row goes with its change: when it cannot be written, the change
// is not made.
TEST_F(EdgeTest, AFailedAuditRowFailsTheChange) {
    ASSERT_TRUE(db_->create_voucher(sales_voucher("S-1", 100)).ok());
    // The trigger makes each insert into audit_trail fail with the text 'audit refused'. It is
    // stored in the file's schema, not in one connection, so the fixture's open handle meets it
    // too.
    raw_exec(path_,
             "CREATE TRIGGER refuse_audit BEFORE INSERT ON audit_trail BEGIN SELECT RAISE(ABORT, 'audit refused'); END;");
    // Taken after the trigger is in place, so the setup itself cannot count as a difference.
    const std::string before = dump_books(path_);

    auto created = db_->create_voucher(sales_voucher("S-2", 100));
    ASSERT_FALSE(created.ok());
    EXPECT_NE(created.error().find("audit refused"), std::string::npos) << created.error();
    // Keeps the number S-1 and the id of the stored voucher; the amount of 250 is valid too, which
    // leaves the audit insert as the step that fails.
    Voucher altered = sales_voucher("S-1", 250);
    altered.id = 1;
    auto updated = db_->update_voucher(altered);
    ASSERT_FALSE(updated.ok());
    EXPECT_NE(updated.error().find("audit refused"), std::string::npos) << updated.error();
    auto deleted = db_->delete_voucher(1);
    ASSERT_FALSE(deleted.ok());
    EXPECT_NE(deleted.error().find("audit refused"), std::string::npos) << deleted.error();
    // ABORT undoes just the failing statement, not the transaction around it. An unchanged dump
    // therefore shows that the voucher rows of all three operations were taken back as well.
    EXPECT_EQ(dump_books(path_), before);

    // With the trigger gone the same deletion succeeds, which shows that nothing else was blocking
    // it.
    raw_exec(path_, "DROP TRIGGER refuse_audit;");
    ASSERT_TRUE(db_->delete_voucher(1).ok());
    // Exactly one row: the refused deletion left none, and the successful one wrote its own.
    EXPECT_EQ(raw_int(path_, "SELECT COUNT(*) FROM audit_trail WHERE action = 'DELETE'"), 1);
}

// The integrity check tells the file's own settings, not fixed ones.
TEST(EdgeIntegrity, ReportsTheFilesOwnSettings) {
    TempDir dir;
    const std::string path = dir.file("large-pages.sqlite");
    // SQLite fixes the page size when it first writes the file, so it has to be set before
    // Database::open. Creating a table forces that write, and dropping it again leaves no table in
    // the way of the schema.
    raw_exec(path, "PRAGMA page_size = 8192; CREATE TABLE early (x); DROP TABLE early;");
    auto db = Database::open(path);
    ASSERT_TRUE(db.ok()) << db.error();
    auto checked = (*db)->check_integrity();
    ASSERT_TRUE(checked.ok()) << checked.error();
    // SQLite's usual page size is 4096, so a report of fixed or default values would fail here.
    EXPECT_EQ((*checked)["page_size"], 8192);
    EXPECT_EQ((*checked)["wal_mode"], "WAL");
    EXPECT_EQ((*checked)["sqlite_version"], sqlite3_libversion());
}

}  // namespace
}  // namespace zelvora::testing
