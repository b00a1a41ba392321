// Voucher posting, alteration, deletion, reads and their audit rows.
#include "books_fixture.h"

namespace zelvora::testing {
namespace {

using VouchersTest = BooksTest;

// The expected messages also fix the order of the checks. Line amounts and the presence of both
// sides are judged before the balance: 10 against 20 less 10 balances yet fails on its negative
// line, and two debits of 10 are reported as a missing side, not as a difference of 20.
TEST_F(VouchersTest, BalanceAndEntryChecks) {
    struct Case {
        const char* what;
        std::vector<VoucherEntry> entries;
        const char* error;  // nullptr: accepted
    };
    // The allowance is inclusive. Five paise out is accepted in either direction, six is refused
    // with both totals and the difference in the message.
    const Case cases[] = {
        {"within 0.05", {entry(kCash, 100.00, true), entry(kSales, 100.05, false)}, nullptr},
        {"over 0.05",
         {entry(kCash, 100.00, true), entry(kSales, 100.06, false)},
         "Double-entry imbalance! Total Debit: 100.00, Total Credit: 100.06, Diff: 0.06"},
        {"difference equal to 0.05", {entry(kCash, 100.05, true), entry(kSales, 100, false)}, nullptr},
        {"one zero debit", {entry(kCash, 0, true), entry(kSales, 0, false)}, "entries[0].amount must be above zero"},
        {"a negative credit",
         {entry(kCash, 10, true), entry(kSales, 20, false), entry(kSales, -10, false)},
         "entries[2].amount must be above zero"},
        {"debits only",
         {entry(kCash, 10, true), entry(kBank, 10, true)},
         "entries: a voucher needs at least one debit and one credit entry"},
        {"no entries", {}, "Voucher must contain at least one entry"},
        {"huge amounts are refused by the line",
         {entry(kCash, 1e70, true), entry(kSales, 1e70, false)},
         "entries[0].amount is beyond what the books hold (at most 10000000000000.00 either way)"},
    };
    int n = 0;
    for (const auto& c : cases) {
        Voucher v = sales_voucher("B-" + std::to_string(++n), 1);
        v.entries = c.entries;
        v.inventory = {InventoryEntry{}};  // item lines play no part in the check
        // The item line still needs a real stock item, or the accepted cases would fail for a
        // reason that has nothing to do with the balance.
        v.inventory[0].stock_item_id = 1;
        auto id = db_->create_voucher(v);
        if (c.error) {
            ASSERT_FALSE(id.ok()) << c.what;
            // Compared in full, so a change of wording or of number format in these messages has
            // to be made here too.
            EXPECT_EQ(id.error(), c.error) << c.what;
        } else {
            EXPECT_TRUE(id.ok()) << c.what << ": " << id.error();
        }
    }
    // The refused ones wrote nothing at all.
    EXPECT_EQ(raw_int(path_, "SELECT COUNT(*) FROM vouchers"), 2);
    // One audit row for each of the two accepted vouchers.
    EXPECT_EQ(raw_int(path_, "SELECT COUNT(*) FROM audit_trail"), 2);
}

// Posts a voucher with something unusual in many of its fields, then checks what is kept as given,
// what is normalised and what is filled in from the masters on reading.
TEST_F(VouchersTest, PostedVoucherReadsBackWithItsLinesAndAudit) {
    Voucher v = sales_voucher("S-1", 1180);
    v.total_amount = 999;  // stored as given, never computed
    // The length is given because the text has a zero byte inside: four letters, the zero, three
    // letters. Built or read as a C string it would end after "with".
    v.narration = std::string("with\0nul", 8);
    // Bill reference types are matched exactly. This one fails on case and the "Agst Ref " below
    // on its trailing space, and both read back as "New Ref", while "On Account" is kept.
    v.entries[0].bill_ref_type = "agst ref";
    v.entries[0].bill_ref_no = "INV-1";
    v.entries[1].bill_ref_type = "On Account";
    v.entries[1].cost_centre_id = 2;
    // Together with the CGST line of 90 this makes 1180 again, the debit amount, so no round-off
    // line joins the three entries.
    v.entries[1].amount = 1090;
    v.entries.push_back(entry(kCgst, 90, false, "Agst Ref "));
    InventoryEntry line;
    line.stock_item_id = 2;
    line.quantity = 4;
    line.rate = 250;
    line.amount = 1000;
    line.godown_id = 3;
    line.batch_no = "B7";
    v.inventory.push_back(line);

    auto id = db_->create_voucher(v);
    ASSERT_TRUE(id.ok()) << id.error();
    auto got = db_->get_voucher_by_id(*id);
    ASSERT_TRUE(got.ok()) << got.error();
    ASSERT_TRUE(got->has_value());
    // Refers into got, which has to stay alive as long as r is used.
    const Voucher& r = **got;
    EXPECT_EQ(r.company_id, 1);
    EXPECT_EQ(r.party_ledger_name, "Dhanvek Stores Delhi");
    EXPECT_EQ(r.narration, v.narration);
    EXPECT_EQ(r.total_amount, 999);
    ASSERT_EQ(r.entries.size(), 3u);
    EXPECT_EQ(r.entries[0].bill_ref_type, "New Ref");
    EXPECT_EQ(r.entries[0].ledger_name, "Dhanvek Stores Delhi");
    EXPECT_EQ(r.entries[1].bill_ref_type, "On Account");
    EXPECT_EQ(r.entries[1].cost_centre_name, "North Region Sales");
    EXPECT_EQ(r.entries[2].bill_ref_type, "New Ref");
    // A line without a cost centre reads back as no value, not as an empty name.
    EXPECT_EQ(r.entries[0].cost_centre_name, std::nullopt);
    ASSERT_EQ(r.inventory.size(), 1u);
    // The posted line carried only the item's id. Name, HSN code and GST rate come from stock item
    // 2, and the godown name below from godown 3.
    EXPECT_EQ(r.inventory[0].item_name, "LED Tube Light 20W");
    EXPECT_EQ(r.inventory[0].hsn_sac, "8539");
    EXPECT_EQ(r.inventory[0].gst_rate, 18.0);
    EXPECT_EQ(r.inventory[0].godown_name, "Mumbai Depot");
    EXPECT_EQ(r.inventory[0].batch_no, "B7");

    // The audit amount is the voucher's own total of 999, not the 1180 of its lines, and the entry
    // count leaves the item line out.
    EXPECT_EQ(raw_text(path_, "SELECT action || '|' || company_id || '|' || voucher_id || '|' || voucher_number || '|' "
                              "|| amount || '|' || user || '|' || details FROM audit_trail"),
              "CREATE|1|" + std::to_string(*id) + "|S-1|999.0|Admin|Voucher created with 3 entries");
}

// Each case breaks a different database constraint: the unique number, the foreign key of a line,
// the list of voucher types. The messages reach the caller in SQLite's own words.
TEST_F(VouchersTest, FailedPostingLeavesNothingAndTheNextOneWorks) {
    ASSERT_TRUE(db_->create_voucher(sales_voucher("S-1", 100)).ok());
    Voucher bad_ledger = sales_voucher("S-2", 100);
    // The second line is the bad one. A header or first line written before the failure has to
    // disappear as well, which the row counts further down check.
    bad_ledger.entries[1].ledger_id = 999;
    Voucher bad_type = sales_voucher("S-3", 100);
    // The list of types is compared with case, so "sales" is not "Sales".
    bad_type.voucher_type = "sales";
    struct Case {
        Voucher v;
        const char* error;
    } cases[] = {
        {sales_voucher("S-1", 100),
         "UNIQUE constraint failed: vouchers.company_id, vouchers.voucher_type, vouchers.voucher_number"},
        {bad_ledger, "FOREIGN KEY constraint failed"},
        {bad_type, "CHECK constraint failed: voucher_type IN ('Sales', 'Purchase', 'Payment', 'Receipt',\n"
                   "        'Contra', 'Journal', 'Credit Note', 'Debit Note', 'Delivery Note', 'Receipt Note',\n"
                   "        'Stock Journal', 'Physical Stock', 'Sales Order', 'Purchase Order', 'Rejections In',\n"
                   "        'Rejections Out', 'Material In', 'Material Out', 'Job Work In Order',\n"
                   "        'Job Work Out Order', 'Memorandum', 'Reversing Journal', 'Payroll', 'Attendance')"},
    };
    for (const auto& c : cases) {
        auto id = db_->create_voucher(c.v);
        ASSERT_FALSE(id.ok());
        // For the voucher type SQLite quotes the text of the constraint, line breaks included.
        // Reformatting that list in the schema therefore changes the expected message.
        EXPECT_EQ(id.error(), c.error);
    }
    // One voucher, its two lines and its one audit row are what S-1 left behind.
    EXPECT_EQ(raw_int(path_, "SELECT COUNT(*) FROM vouchers"), 1);
    EXPECT_EQ(raw_int(path_, "SELECT COUNT(*) FROM voucher_entries"), 2);
    EXPECT_EQ(raw_int(path_, "SELECT COUNT(*) FROM audit_trail"), 1);
    // A failed call that left its transaction open would show up here, in the next write.
    auto next = db_->create_voucher(sales_voucher("S-4", 100));
    EXPECT_TRUE(next.ok()) << next.error();
}

TEST_F(VouchersTest, AlterationReplacesLinesKeepsCompanyAndAudits) {
    Voucher v = sales_voucher("S-1", 1180, "2026-04-05");
    auto id = db_->create_voucher(v);
    ASSERT_TRUE(id.ok()) << id.error();
    auto stored = db_->get_voucher_by_id(*id);
    // Remembered to tell new lines from old ones later, as the alteration writes its lines anew.
    const int64_t first_line = *(**stored).entries[0].id;
    // Reconcile both lines; the alteration carries the date on one only.
    raw_exec(path_, "UPDATE voucher_entries SET bank_date = '2026-04-09'");

    Voucher alt = sales_voucher("S-2", 2360, "2026-04-06");
    alt.id = *id;
    alt.company_id = 5;  // no such company: must neither move the voucher nor reach the audit row
    // Three lines take the place of two, and 2000 + 360 matches the debit, so no round-off line is
    // added.
    alt.entries = {entry(kDebtor, 2360, true), entry(kSales, 2000, false), entry(kCgst, 360, false)};
    alt.entries[0].bank_date = "2026-04-09";
    auto altered = db_->update_voucher(alt);
    ASSERT_TRUE(altered.ok()) << altered.error();
    // True means that a voucher with this id was found and altered.
    EXPECT_TRUE(*altered);

    auto got = db_->get_voucher_by_id(*id);
    const Voucher& r = **got;
    EXPECT_EQ(r.company_id, 1);
    EXPECT_EQ(r.voucher_number, "S-2");
    EXPECT_EQ(r.date, "2026-04-06");
    ASSERT_EQ(r.entries.size(), 3u);
    // The old lines had first_line and the id after it. A larger id shows that the line is a new
    // row and that no old id was taken over.
    EXPECT_GT(*r.entries[0].id, first_line + 1);
    EXPECT_EQ(r.entries[0].bank_date, "2026-04-09");
    // Both old lines carried a bank date. The new rows take theirs from the alteration alone, so a
    // caller has to send back the dates it wants to keep.
    EXPECT_EQ(r.entries[1].bank_date, std::nullopt);
    // The audit row names the stored company 1, not the 5 the alteration asked for. Its text
    // compares date, total and ledger lines before and after, so the old lines must be read before
    // they are replaced.
    EXPECT_EQ(raw_text(path_, "SELECT company_id || '|' || voucher_number || '|' || details FROM audit_trail "
                              "WHERE action = 'ALTER'"),
              "1|S-2|Voucher #S-2 altered. Date: 2026-04-05 -> 2026-04-06. Amount: \u20b91180.00 -> "
              "\u20b92360.00. Entries: 3. Ledgers: Dhanvek Stores Delhi Dr 1180.00, Sales Account (18% GST) Cr 1180.00 -> "
              "Dhanvek Stores Delhi Dr 2360.00, Sales Account (18% GST) Cr 2000.00, CGST Cr 360.00");
}

// An alteration that only moves the amount to another ledger still says
// what changed: the ledgers before and after.
TEST_F(VouchersTest, AlterationOfTheLedgerAloneIsAudited) {
    auto id = db_->create_voucher(sales_voucher("S-1", 2360));
    ASSERT_TRUE(id.ok()) << id.error();
    // Number, date and total are the same as before. Without the ledgers in the text, the audit
    // row would show no difference at all.
    Voucher alt = sales_voucher("S-1", 2360);
    alt.id = *id;
    alt.entries = {entry(kCash, 2360, true), entry(kSales, 2360, false)};
    ASSERT_TRUE(db_->update_voucher(alt).ok());
    const std::string details = raw_text(path_, "SELECT details FROM audit_trail WHERE action = 'ALTER'");
    EXPECT_NE(details.find("Ledgers: Dhanvek Stores Delhi Dr 2360.00, Sales Account (18% GST) Cr 2360.00 -> "
                           "Cash Dr 2360.00, Sales Account (18% GST) Cr 2360.00"),
              std::string::npos)
        << details;
}

// Three ways for an alteration to come to nothing: no id is an error, an unknown id is a
// successful call that returns false, and a number already taken is an error that leaves the
// voucher as it was.
TEST_F(VouchersTest, AlterationRefusalsWriteNothing) {
    Voucher no_id = sales_voucher("S-1", 10);
    auto r1 = db_->update_voucher(no_id);
    ASSERT_FALSE(r1.ok());
    EXPECT_EQ(r1.error(), "Voucher ID is required for alteration");

    Voucher missing = sales_voucher("S-1", 10);
    missing.id = 4242;
    auto r2 = db_->update_voucher(missing);
    ASSERT_TRUE(r2.ok()) << r2.error();
    EXPECT_FALSE(*r2);

    // S-1 is still free here because the two attempts above stored nothing.
    auto id = db_->create_voucher(sales_voucher("S-1", 10));
    ASSERT_TRUE(db_->create_voucher(sales_voucher("S-2", 10)).ok());
    Voucher clash = sales_voucher("S-2", 10);  // takes the other voucher's number
    clash.id = *id;
    auto r3 = db_->update_voucher(clash);
    ASSERT_FALSE(r3.ok());
    EXPECT_EQ(raw_text(path_, "SELECT voucher_number FROM vouchers WHERE id = " + std::to_string(*id)), "S-1");
    // Two vouchers with two lines each; the refused alteration neither removed lines nor added
    // any.
    EXPECT_EQ(raw_int(path_, "SELECT COUNT(*) FROM voucher_entries"), 4);
    EXPECT_EQ(raw_int(path_, "SELECT COUNT(*) FROM audit_trail WHERE action = 'ALTER'"), 0);
}

// Deletion goes through three outcomes in turn: unknown id, refused by the database, done. The
// audit trail is to gain a row in the last one only.
TEST_F(VouchersTest, DeletionAuditsOnlyWhatWasDeleted) {
    Voucher v = sales_voucher("S-1", 590);
    // Gives the voucher an item line too, so the check at the end can see that item lines go along
    // with the voucher.
    v.inventory = {InventoryEntry{}};
    v.inventory[0].stock_item_id = 1;
    auto id = db_->create_voucher(v);
    ASSERT_TRUE(id.ok());

    // As with an alteration, an unknown id is not an error. The call succeeds and returns false.
    auto missing = db_->delete_voucher(4242);
    ASSERT_TRUE(missing.ok());
    EXPECT_FALSE(*missing);
    EXPECT_EQ(raw_int(path_, "SELECT COUNT(*) FROM audit_trail WHERE action = 'DELETE'"), 0);

    // A delete that fails writes no audit row and keeps the voucher.
    raw_exec(path_, "CREATE TRIGGER no_delete BEFORE DELETE ON vouchers BEGIN SELECT RAISE(ABORT, 'kept'); END");
    auto refused = db_->delete_voucher(*id);
    ASSERT_FALSE(refused.ok());
    // The trigger's own text comes through. ABORT undoes just the statement that failed, so an
    // audit row written earlier in the same call would need the whole transaction rolled back.
    EXPECT_EQ(refused.error(), "kept");
    EXPECT_EQ(raw_int(path_, "SELECT COUNT(*) FROM audit_trail WHERE action = 'DELETE'"), 0);
    raw_exec(path_, "DROP TRIGGER no_delete");

    auto deleted = db_->delete_voucher(*id);
    ASSERT_TRUE(deleted.ok()) << deleted.error();
    EXPECT_TRUE(*deleted);
    // The audit row outlives the voucher and keeps its id, so that id must not be tied to a row in
    // the vouchers table that has to exist.
    EXPECT_EQ(raw_text(path_, "SELECT company_id || '|' || voucher_id || '|' || voucher_type || '|' || "
                              "voucher_number || '|' || amount || '|' || details FROM audit_trail "
                              "WHERE action = 'DELETE'"),
              "1|" + std::to_string(*id) + "|Sales|S-1|590.0|Voucher deleted from system. Date: 2026-04-05");
    EXPECT_EQ(raw_int(path_, "SELECT COUNT(*) FROM voucher_entries"), 0);
    EXPECT_EQ(raw_int(path_, "SELECT COUNT(*) FROM inventory_entries"), 0);
    // Reading a deleted voucher succeeds with no value. An error is kept for reads that fail.
    auto none = db_->get_voucher_by_id(*id);
    ASSERT_TRUE(none.ok());
    EXPECT_FALSE(none->has_value());
}

TEST_F(VouchersTest, ListIsNewestFirstAndMatchesSingleReads) {
    // The first and third share a date, which brings the rule for equal dates into play: the one
    // with the higher id comes first.
    const char* dates[] = {"2026-04-02", "2026-04-07", "2026-04-02", "2026-04-05"};
    std::vector<int64_t> ids;
    for (int i = 0; i < 4; ++i) {
        Voucher v = sales_voucher("S-" + std::to_string(i), 100 + i, dates[i]);
        if (i == 1) v.party_ledger_id.reset();
        // Vouchers 0 and 2 get two identical item lines each, for items 1 and 2. As the lines look
        // alike, comparing ids below is what shows that each line belongs to the right voucher in
        // the right order.
        if (i % 2 == 0) {
            InventoryEntry line;
            line.stock_item_id = 1 + i / 2;
            line.quantity = i + 1;
            v.inventory = {line, line};
        }
        auto id = db_->create_voucher(v);
        ASSERT_TRUE(id.ok()) << id.error();
        ids.push_back(*id);
    }
    // Same number as the first voucher but in another company, which the unique key allows. It
    // must not turn up in company 1's list.
    Voucher other = sales_voucher("S-0", 5);
    auto company = db_->create_company(company_named("Second Co"));
    ASSERT_TRUE(company.ok());
    other.company_id = *company;
    int64_t cash2 = 0, sales2 = 0;
    const auto ledgers2 = db_->get_ledgers(*company);
    ASSERT_TRUE(ledgers2.ok());
    for (const auto& l : *ledgers2) {
        if (l.name == "Cash") cash2 = l.id;
        if (l.name == "Sales Account (18% GST)") sales2 = l.id;
    }
    // Zero stands for a ledger not found.
    ASSERT_TRUE(cash2 && sales2);
    other.entries = {entry(cash2, 5, true), entry(sales2, 5, false)};
    other.party_ledger_id.reset();
    ASSERT_TRUE(db_->create_voucher(other).ok());

    // A negative limit asks for the whole list.
    auto all = db_->get_vouchers(1, -1);
    ASSERT_TRUE(all.ok()) << all.error();
    std::vector<int64_t> order;
    for (const auto& v : *all) order.push_back(*v.id);
    // By date: 7 April, 5 April, then the two of 2 April with the later one first.
    EXPECT_EQ(order, (std::vector<int64_t>{ids[1], ids[3], ids[2], ids[0]}));
    EXPECT_EQ((*all)[0].party_ledger_name, std::nullopt);
    // The list and the single read have to agree on lines and on their order, so a change to how
    // either one loads lines is caught here.
    for (const auto& v : *all) {
        auto one = db_->get_voucher_by_id(*v.id);
        ASSERT_TRUE(one.ok() && one->has_value());
        const Voucher& o = **one;
        ASSERT_EQ(o.entries.size(), v.entries.size());
        ASSERT_EQ(o.inventory.size(), v.inventory.size());
        for (size_t i = 0; i < o.entries.size(); ++i) EXPECT_EQ(o.entries[i].id, v.entries[i].id);
        for (size_t i = 0; i < o.inventory.size(); ++i) {
            EXPECT_EQ(o.inventory[i].id, v.inventory[i].id);
            EXPECT_EQ(o.inventory[i].item_name, v.inventory[i].item_name);
        }
    }
    auto two = db_->get_vouchers(1, 2);
    ASSERT_TRUE(two.ok());
    EXPECT_EQ(two->size(), 2u);
    // The limit leaves ids[1] and ids[3], neither of which has item lines. Lines loaded for
    // vouchers beyond the limit must not end up on them.
    EXPECT_EQ(two->back().inventory.size(), 0u);
    // Zero means none, unlike a negative limit.
    auto none = db_->get_vouchers(1, 0);
    ASSERT_TRUE(none.ok());
    EXPECT_TRUE(none->empty());
}

TEST_F(VouchersTest, NullInRequiredColumnFailsTheWholeList) {
    ASSERT_TRUE(db_->create_voucher(sales_voucher("S-1", 10)).ok());
    ASSERT_TRUE(db_->create_voucher(sales_voucher("S-2", 10)).ok());
    raw_exec(path_, "UPDATE voucher_entries SET bill_ref_type = NULL WHERE id = 3");
    auto list = db_->get_vouchers(1, 10);
    ASSERT_FALSE(list.ok());
    // The index is the column's place in the line's own field order.
    EXPECT_EQ(list.error(), "Invalid column type Null at index: 5, name: bill_ref_type");
    // Company 2 has no vouchers here. Its list stays readable in spite of the damage in company 1.
    EXPECT_TRUE(db_->get_vouchers(2, 10).ok());
}

// Each damaged value must give the same message from the list and from the single read, with the
// same column index, even if the two fetch their columns by different queries.
TEST_F(VouchersTest, BadStoredLineValueNamesItsFieldPosition) {
    struct Case {
        const char* damage;
        const char* error;
    } cases[] = {
        {"UPDATE voucher_entries SET amount = 'ten'", "Invalid column type Text at index: 3, name: amount"},
        {"UPDATE voucher_entries SET is_debit = 1.5", "Invalid column type Real at index: 4, name: is_debit"},
        {"UPDATE inventory_entries SET quantity = 'two'", "Invalid column type Text at index: 4, name: quantity"},
        {"UPDATE inventory_entries SET discount_pct = NULL", "Invalid column type Null at index: 7, name: discount_pct"},
        {"UPDATE vouchers SET total_amount = 'x'", "Invalid column type Text at index: 10, name: total_amount"},
    };
    // A database per case, since the damage stays in the file. The handle is declared after the
    // directory and so is released before the directory is removed.
    for (const auto& c : cases) {
        TempDir dir;
        const std::string path = dir.file("b.sqlite");
        auto db = Database::open(path);
        ASSERT_TRUE(db.ok());
        Voucher v = sales_voucher("S-1", 10);
        InventoryEntry line;
        // The item line is there for the cases that damage inventory_entries; without a row their
        // UPDATE would change nothing.
        line.stock_item_id = 1;
        v.inventory = {line};
        auto id = (*db)->create_voucher(v);
        ASSERT_TRUE(id.ok()) << id.error();
        // SQLite keeps a value that does not fit a column's type as it is, so 'ten' stays text and
        // 1.5 stays a real. The mistake can surface only when the row is read.
        raw_exec(path, c.damage);
        auto list = (*db)->get_vouchers(1, 10);
        ASSERT_FALSE(list.ok()) << c.damage;
        EXPECT_EQ(list.error(), c.error);
        auto one = (*db)->get_voucher_by_id(*id);
        ASSERT_FALSE(one.ok()) << c.damage;
        EXPECT_EQ(one.error(), c.error);
    }
}

}  // namespace
}  // namespace zelvora::testing
