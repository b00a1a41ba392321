// Bank reconciliation marks and statement, the side-panel figures and the
// integrity check.
#include <cmath>
#include <random>
#include <string>

#include "models/money.h"

#include "books_fixture.h"
#include "support/closed_year.h"

namespace zelvora::testing {
namespace {

// A voucher of company 1 with two legs: `debit` debited, `credit` credited.
Voucher two_legs(const std::string& type, const std::string& number, const std::string& date, int64_t debit,
                 int64_t credit, double amount, std::optional<int64_t> party = std::nullopt) {
    // Both legs carry the same amount, so the voucher balances by construction. The party goes
    // only on the voucher header; the legs are the same with or without it, which lets a test post
    // to a debtor or creditor ledger and still have no party.
    Voucher v;
    v.company_id = 1;
    v.voucher_type = type;
    v.voucher_number = number;
    v.date = date;
    v.party_ledger_id = party;
    v.total_amount = amount;
    v.entries = {entry(debit, amount, true), entry(credit, amount, false)};
    return v;
}

// Adds posting, entry lookup and statement reading to the books fixture. SetUp opens a new file
// for each test, so ids, openings and marks never carry over from one test to the next.
class BankTest : public BooksTest {
protected:
    // Returns a value, so it can't use the ASSERT macros, which need a void function. A refused
    // voucher is recorded as a failure and yields 0, and the test runs on with that id.
    int64_t post(const Voucher& v) {
        auto id = post_in_any_year(*db_, v);
        EXPECT_TRUE(id.ok()) << id.error();
        return id.ok() ? *id : 0;
    }
    // The id of the voucher's entry on the bank ledger.
    int64_t bank_entry_of(int64_t voucher_id) {
        // Ledger 3 is kBank, spelled out in the SQL. raw_int reads just the first row, so the
        // voucher should have a single bank leg; with none, it records a failure and returns -1.
        return raw_int(path_, "SELECT id FROM voucher_entries WHERE ledger_id = 3 AND voucher_id = " +
                                  std::to_string(voucher_id));
    }
    // A failed read is recorded and gives an empty report, so callers must check the entry count
    // with ASSERT before they index into the entries.
    BrsReport brs(int64_t ledger_id = kBank, int64_t company_id = 1) {
        auto r = db_->get_brs_report(company_id, ledger_id);
        EXPECT_TRUE(r.ok()) << r.error();
        return r.ok() ? *r : BrsReport{};
    }
};

TEST_F(BankTest, StatementOfTheWorkedExample) {
    // Replaces the seeded opening with a debit of 10000, so the figures below follow from this
    // test's own numbers.
    raw_exec(path_, "UPDATE ledgers SET opening_balance = 10000, is_debit = 1 WHERE id = 3");
    int64_t cleared = post(two_legs("Receipt", "R-1", "2026-04-10", kBank, kDebtor, 5000, kDebtor));
    post(two_legs("Receipt", "R-2", "2026-04-12", kBank, kDebtor, 2000, kDebtor));
    post(two_legs("Payment", "P-1", "2026-04-15", kCreditor, kBank, 1500));  // no party
    auto marked = db_->reconcile_bank_entry(bank_entry_of(cleared), std::string("2026-04-11"));
    // Two separate answers: ok() says the call ran, the value says whether an entry was found to
    // mark.
    ASSERT_TRUE(marked.ok());
    EXPECT_TRUE(*marked);

    BrsReport r = brs();
    EXPECT_EQ(r.bank_name, "State Bank of India");
    // Books: 10000 + 5000 + 2000 - 1500 = 15500. R-2 and P-1 are unmarked, so the receipt is taken
    // off and the payment added back: -2000 + 1500 = -500. That leaves 15000, which is the opening
    // plus the one cleared receipt.
    EXPECT_DOUBLE_EQ(r.balance_as_per_company_books, 15500.0);
    EXPECT_DOUBLE_EQ(r.amounts_not_reflected_in_bank, -500.0);
    EXPECT_DOUBLE_EQ(r.balance_as_per_bank, 15000.0);
    ASSERT_EQ(r.entries.size(), 3u);
    // Newest first; a voucher without a party shows "Multiple".
    EXPECT_EQ(r.entries[0].voucher_number, "P-1");
    EXPECT_EQ(r.entries[0].party_name, "Multiple");
    // The flag is that of the bank leg: a payment credits the bank.
    EXPECT_FALSE(r.entries[0].is_debit);
    EXPECT_EQ(r.entries[1].voucher_number, "R-2");
    EXPECT_EQ(r.entries[1].party_name, "Dhanvek Stores Delhi");
    EXPECT_EQ(r.entries[2].voucher_number, "R-1");
    EXPECT_TRUE(r.entries[2].is_reconciled);
    EXPECT_EQ(r.entries[2].bank_date, std::optional<std::string>("2026-04-11"));
    EXPECT_EQ(r.entries[2].voucher_id, cleared);
    EXPECT_EQ(r.entries[2].voucher_type, "Receipt");
    EXPECT_EQ(r.entries[2].date, "2026-04-10");
}

TEST_F(BankTest, StatementEdges) {
    struct Case {
        const char* what;
        int64_t ledger_id;
        const char* name;
        double book;
    };
    // An unknown ledger is no error: the report comes back with a default name and zeros. The
    // capital ledger shows the sign rule, debit positive and credit negative, so its credit
    // opening of 220000 reads as -220000.
    const Case cases[] = {
        {"no such ledger", 999, "Bank Account", 0.0},
        {"credit opening counts as a credit", kCapital, "Owner Capital A/c", -220000.0},
    };
    for (const auto& c : cases) {
        BrsReport r = brs(c.ledger_id);
        EXPECT_EQ(r.bank_name, c.name) << c.what;
        EXPECT_DOUBLE_EQ(r.balance_as_per_company_books, c.book) << c.what;
        EXPECT_DOUBLE_EQ(r.amounts_not_reflected_in_bank, 0.0) << c.what;
        EXPECT_DOUBLE_EQ(r.balance_as_per_bank, c.book) << c.what;
        EXPECT_TRUE(r.entries.empty()) << c.what;
    }
}

TEST_F(BankTest, OtherCompaniesAndEarlierYears) {
    ASSERT_TRUE(db_->create_company(company_named("Other Books")).ok());
    // The k constants are ledger ids of company 1, so the second company's ledgers are looked up
    // by name. Its 777 must appear in neither the entries nor the totals below.
    Voucher foreign = two_legs("Receipt", "R-X", "2026-05-01", ledger_named(*db_, 2, "Bank Account"),
                               ledger_named(*db_, 2, "Cash"), 777);
    foreign.company_id = 2;
    post(foreign);
    // Before the financial-year start: the opening already holds these.
    int64_t old_cleared = post(two_legs("Receipt", "R-0", "2026-03-20", kBank, kDebtor, 400));
    // Cleared before the year starts, so this receipt drops out of the statement altogether, while
    // the unmarked P-0 from the same month stays listed.
    ASSERT_TRUE(db_->reconcile_bank_entry(bank_entry_of(old_cleared), std::string("2026-03-21")).ok());
    post(two_legs("Payment", "P-0", "2026-03-25", kCreditor, kBank, 300));  // still not presented
    post(two_legs("Receipt", "R-1", "2026-04-02", kBank, kDebtor, 1000));

    BrsReport r = brs();
    ASSERT_EQ(r.entries.size(), 2u);
    EXPECT_EQ(r.entries[0].voucher_number, "R-1");
    EXPECT_EQ(r.entries[1].voucher_number, "P-0");
    // The opening of 150000 plus R-1's 1000. P-0 is listed but not added here, because the opening
    // already includes it; it counts only among the amounts the bank has yet to show, where it
    // adds 300 back.
    EXPECT_DOUBLE_EQ(r.balance_as_per_company_books, 151000.0);
    EXPECT_DOUBLE_EQ(r.amounts_not_reflected_in_bank, -1000.0 + 300.0);
    EXPECT_DOUBLE_EQ(r.balance_as_per_bank, 151000.0 - 700.0);
}

TEST_F(BankTest, ReconciliationMarks) {
    int64_t v = post(two_legs("Receipt", "R-1", "2026-04-10", kBank, kDebtor, 2500));
    const int64_t e = bank_entry_of(v);
    struct Case {
        const char* what;
        int64_t entry_id;
        std::optional<std::string> date;
        bool found;
        bool reconciled;
        double not_reflected;
    };
    // The rows run in order on one entry and build on each other. The last one expects -2500
    // because the row before it removed the mark, so moving a row changes what the later ones
    // should see.
    const Case cases[] = {
        {"set", e, "2026-04-12", true, true, 0.0},
        {"same value again still counts", e, "2026-04-12", true, true, 0.0},
        {"empty text is stored but not cleared", e, "", true, false, -2500.0},
        {"no date clears", e, std::nullopt, true, false, -2500.0},
        {"no such entry", 99999, "2026-04-12", false, false, -2500.0},
    };
    for (const auto& c : cases) {
        auto r = db_->reconcile_bank_entry(c.entry_id, c.date);
        ASSERT_TRUE(r.ok()) << c.what;
        EXPECT_EQ(*r, c.found) << c.what;
        BrsReport b = brs();
        ASSERT_EQ(b.entries.size(), 1u);
        EXPECT_EQ(b.entries[0].is_reconciled, c.reconciled) << c.what;
        // Skipped for the missing entry, since its date was stored nowhere and the listed entry
        // keeps its earlier state.
        if (c.found) EXPECT_EQ(b.entries[0].bank_date, c.date) << c.what;
        EXPECT_DOUBLE_EQ(b.amounts_not_reflected_in_bank, c.not_reflected) << c.what;
    }
}

TEST_F(BankTest, CompanyFigures) {
    auto fresh = db_->get_company_stats(1);
    ASSERT_TRUE(fresh.ok());
    EXPECT_DOUBLE_EQ(fresh->cash_in_hand, 25000.0);
    EXPECT_DOUBLE_EQ(fresh->bank_balance, 150000.0);
    EXPECT_DOUBLE_EQ(fresh->total_debtors, 0.0);
    EXPECT_EQ(fresh->total_creditors, 0.0);
    EXPECT_FALSE(fresh->last_voucher_date.has_value());

    // Parties count at any depth below the debtors.
    const int64_t debtors = raw_int(path_, "SELECT id FROM account_groups WHERE company_id = 1 AND name = 'Sundry Debtors'");
    // Builds a chain of two groups under Sundry Debtors through the side connection. Each id is
    // read back because the next level needs it as its parent.
    raw_exec(path_, "INSERT INTO account_groups (company_id, name, parent_id, nature) VALUES (1, 'Delhi Debtors', " +
                        std::to_string(debtors) + ", 'Assets');");
    const int64_t child = raw_int(path_, "SELECT id FROM account_groups WHERE name = 'Delhi Debtors'");
    raw_exec(path_, "INSERT INTO account_groups (company_id, name, parent_id, nature) VALUES (1, 'Old Delhi', " +
                        std::to_string(child) + ", 'Assets');");
    const int64_t grandchild = raw_int(path_, "SELECT id FROM account_groups WHERE name = 'Old Delhi'");
    raw_exec(path_, "INSERT INTO ledgers (company_id, name, group_id, opening_balance, is_debit) VALUES "
                    "(1, 'Child Debtor', " + std::to_string(child) + ", 100, 1), "
                    "(1, 'Grandchild Debtor', " + std::to_string(grandchild) + ", 50, 1);");

    // Debtor: 1180 - 180 = 1000. Cash: 25000 + 180 = 25180. Creditor: 700 - 200 = 500, shown as a
    // positive figure. Bank: 150000 - 200 = 149800.
    post(sales_voucher("S-1", 1180, "2026-04-05"));
    post(two_legs("Receipt", "R-1", "2026-04-09", kCash, kDebtor, 180));
    post(two_legs("Purchase", "P-1", "2026-05-01", kPurchase, kCreditor, 700));
    post(two_legs("Payment", "Y-1", "2026-05-02", kCreditor, kBank, 200));
    // Dated before the year start: already part of the openings.
    post(two_legs("Receipt", "R-0", "2026-03-31", kCash, kDebtor, 999));
    // Another company's voucher on these ledgers, as older books may hold
    // (posting refuses it now): not counted.
    ASSERT_TRUE(db_->create_company(company_named("Other Books")).ok());
    // MAX(id) picks up the voucher inserted just before. Ledgers 2 and 12 are company 1's cash and
    // debtor; if this voucher counted, cash would be 25185, debtors 1145 and the last date
    // 2026-06-30.
    raw_exec(path_, "INSERT INTO vouchers (company_id, voucher_type, voucher_number, date, is_invoice, total_amount) "
                    "VALUES (2, 'Receipt', 'R-X', '2026-06-30', 0, 5);"
                    "INSERT INTO voucher_entries (voucher_id, ledger_id, amount, is_debit, bill_ref_type) "
                    "SELECT MAX(id), 2, 5, 1, 'New Ref' FROM vouchers;"
                    "INSERT INTO voucher_entries (voucher_id, ledger_id, amount, is_debit, bill_ref_type) "
                    "SELECT MAX(id), 12, 5, 0, 'New Ref' FROM vouchers;");

    auto s = db_->get_company_stats(1);
    ASSERT_TRUE(s.ok());
    EXPECT_DOUBLE_EQ(s->cash_in_hand, 25180.0);
    EXPECT_DOUBLE_EQ(s->bank_balance, 149800.0);
    EXPECT_DOUBLE_EQ(s->total_debtors, 1000.0 + 100.0 + 50.0);
    EXPECT_DOUBLE_EQ(s->total_creditors, 500.0);
    EXPECT_EQ(s->last_voucher_date, std::optional<std::string>("2026-05-02"));

    // An unknown company gives zeros and no date, not an error.
    auto none = db_->get_company_stats(42);
    ASSERT_TRUE(none.ok());
    EXPECT_DOUBLE_EQ(none->cash_in_hand, 0.0);
    EXPECT_FALSE(none->last_voucher_date.has_value());
}

// The figures are read for every ledger in one pass; each must equal the
// plain sum of its ledgers, read one by one.
TEST_F(BankTest, CompanyFiguresEqualThePlainSumOfEachGroup) {
    const int64_t creditors =
        raw_int(path_, "SELECT id FROM account_groups WHERE company_id = 1 AND name = 'Sundry Creditors'");
    raw_exec(path_, "INSERT INTO account_groups (company_id, name, parent_id, nature) VALUES (1, 'Mill Creditors', " +
                        std::to_string(creditors) + ", 'Liabilities');");
    raw_exec(path_, "INSERT INTO ledgers (company_id, name, group_id, opening_balance, is_debit) SELECT 1, "
                    "'Cotton Mill', id, 321.45, 0 FROM account_groups WHERE name = 'Mill Creditors';");
    const int64_t mill = raw_int(path_, "SELECT id FROM ledgers WHERE name = 'Cotton Mill'");

    // A fixed seed makes mt19937 give the same numbers on every run, so a failure can be repeated.
    // Adding or reordering draws in the loop changes all the vouchers after that point.
    std::mt19937 rng(7);
    const int64_t ledgers[] = {kCash, kBank, kDebtor, kCreditor, kSales, kPurchase, mill};
    // The first date lies before the year and must not count; the second is the first day of the
    // year and must.
    const char* dates[] = {"2026-03-15", "2026-04-01", "2026-07-19", "2027-02-28"};
    for (int i = 0; i < 80; ++i) {
        const int64_t debit = ledgers[rng() % 7];
        int64_t credit = ledgers[rng() % 7];
        // Capital isn't in the list drawn from, so the two legs always hit different ledgers.
        if (credit == debit) credit = kCapital;
        // Ranges from 0.01 to 1000.00, never zero; a draw of 12345 gives 123.46.
        const double amount = static_cast<double>(rng() % 100000) / 100.0 + 0.01;
        post(two_legs("Journal", "J-" + std::to_string(i), dates[rng() % 4], debit, credit, amount));
    }

    // Each ledger's balance of the year, read for itself.
    auto balance = [&](int64_t ledger) {
        const double opening = std::stod(raw_text(
            path_, "SELECT printf('%.6f', CASE WHEN is_debit = 1 THEN opening_balance ELSE -opening_balance END) "
                   "FROM ledgers WHERE id = " + std::to_string(ledger)));
        // COALESCE covers a ledger without movements in the year, where SUM gives NULL. BETWEEN
        // includes both end dates.
        const double movements = std::stod(raw_text(
            path_, "SELECT printf('%.6f', COALESCE(SUM(CASE WHEN e.is_debit = 1 THEN e.amount ELSE -e.amount END), "
                   "0.0)) FROM voucher_entries e JOIN vouchers v ON v.id = e.voucher_id WHERE v.company_id = 1 AND "
                   "v.date BETWEEN '2026-04-01' AND '2027-03-31' AND e.ledger_id = " + std::to_string(ledger)));
        return Money::from_rupees(opening + movements).rupees();
    };
    auto s = db_->get_company_stats(1);
    ASSERT_TRUE(s.ok());
    EXPECT_DOUBLE_EQ(s->cash_in_hand, balance(kCash));
    EXPECT_DOUBLE_EQ(s->bank_balance, balance(kBank));
    // Parties on the side of their own balance.
    double receivable = 0, payable = 0;
    // The sign of the balance picks the side, not the group: a debtor who ends in credit adds to
    // the creditors' total, as a positive amount.
    for (int64_t party : {kDebtor, kCreditor, mill}) {
        const double b = balance(party);
        (b > 0 ? receivable : payable) += std::fabs(b);
    }
    EXPECT_DOUBLE_EQ(s->total_debtors, Money::from_rupees(receivable).rupees());
    EXPECT_DOUBLE_EQ(s->total_creditors, Money::from_rupees(payable).rupees());
    // Keeps the comparison from passing on an empty creditors' side.
    EXPECT_NE(s->total_creditors, 0.0);
}

TEST_F(BankTest, IntegrityCheck) {
    post(sales_voucher("S-1", 100));
    ASSERT_TRUE(db_->create_company(company_named("Other Books")).ok());
    auto clean = db_->check_integrity();
    ASSERT_TRUE(clean.ok()) << clean.error();
    // These values depend on the seeded data and the SQLite library in use, so they are read at
    // run time. The whole dump is compared as text, so the order of the keys matters too.
    const std::string counts = "\"ledgers_count\":" + std::to_string(raw_int(path_, "SELECT COUNT(*) FROM ledgers")) +
                               ",\"page_size\":" + std::to_string(raw_int(path_, "PRAGMA page_size")) +
                               ",\"sqlite_version\":\"" + sqlite3_libversion() +
                               "\",\"status\":\"ok\",\"stock_items_count\":2,\"vouchers_count\":1,"
                               "\"wal_mode\":\"WAL\"}";
    EXPECT_EQ(clean->dump(), "{\"audit_trail_count\":1,\"foreign_key_violations\":[],\"integrity_rows\":[\"ok\"]," +
                                 counts);

    // Two dangling references: a line whose voucher is gone, and one whose ledger is.
    raw_exec(path_, "INSERT INTO voucher_entries (id, voucher_id, ledger_id, amount, is_debit) VALUES (7, 999, 2, 1, 1);"
                    "INSERT INTO voucher_entries (id, voucher_id, ledger_id, amount, is_debit) VALUES (8, 1, 998, 1, 1);");
    auto dangling = db_->check_integrity();
    ASSERT_TRUE(dangling.ok());
    // The status is still "ok" here; dangling references show up only in their own list.
    EXPECT_EQ((*dangling)["status"], "ok");
    const auto& v = (*dangling)["foreign_key_violations"];
    ASSERT_EQ(v.size(), 2u);
    // Sorted so the test doesn't depend on the order in which violations are reported.
    std::vector<std::string> texts = {v[0].get<std::string>(), v[1].get<std::string>()};
    std::sort(texts.begin(), texts.end());
    EXPECT_EQ(texts[0], "Table voucher_entries (rowid 7) references invalid vouchers");
    EXPECT_EQ(texts[1], "Table voucher_entries (rowid 8) references invalid ledgers");
}

}  // namespace
}  // namespace zelvora::testing
