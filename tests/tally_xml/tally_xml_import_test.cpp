/*
 * Imports Tally XML into real SQLite books through TallyXmlEngine::import_tally_xml and reads the
 * books back to see what was stored. Small string builders assemble the documents, so a test
 * spells out only what it varies; the noisy document comes from a fixture file. The tests check
 * both the count or error that the call returns and the masters and vouchers found afterwards. The
 * rule behind many of them is that a refused voucher is left out while the rest goes in, and that
 * the call fails only when nothing was imported. Books are new for each test but shared by the
 * imports within it, so voucher numbers must differ there.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "db/database.h"
#include "tally_xml/tally_xml_engine.h"
#include "tally_xml/tally_xml_support.h"

namespace zelvora {
namespace {

using testing::read_tally_fixture;
using testing::TempDir;

// Gives each test its own books in a temporary directory. The lookups by name or number read
// company 1, so a test that imports into another company has to query the database itself.
class TallyXmlImport : public ::testing::Test {
protected:
    void SetUp() override {
        auto opened = Database::open(dir_.file("books.sqlite"));
        // A fatal failure in SetUp keeps the test body from running, so the tests can use db_
        // without checking it.
        ASSERT_TRUE(opened.ok()) << opened.error();
        db_ = *opened;
        // The documents here date their vouchers from April 2025: the books'
        // year starts there, so none of them falls in a closed year.
        auto company = db_->get_company(1);
        ASSERT_TRUE(company.ok()) << company.error();
        // One voucher below is dated 2025-04-01, the very first day of this year, so a later start
        // would shut it out.
        company->financial_year_from = "2025-04-01";
        ASSERT_TRUE(db_->update_company(*company).ok());
    }

    Result<std::size_t> import(const std::string& xml, int64_t company_id = 1) {
        return TallyXmlEngine::import_tally_xml(*db_, company_id, xml);
    }

    // Compares names exactly, including case, which the update test relies on. A missing ledger
    // records a failure and returns an empty one, so the remaining checks still run and report.
    Ledger ledger(const std::string& name) {
        auto ledgers = db_->get_ledgers(1);
        EXPECT_TRUE(ledgers.ok());
        for (const Ledger& l : *ledgers) {
            if (l.name == name) return l;
        }
        ADD_FAILURE() << "no ledger " << name;
        return {};
    }

    StockItem item(const std::string& name) {
        auto items = db_->get_stock_items(1);
        EXPECT_TRUE(items.ok());
        for (const StockItem& s : *items) {
            if (s.name == name) return s;
        }
        ADD_FAILURE() << "no stock item " << name;
        return {};
    }

    // A failed read is recorded and gives an empty list, so callers can loop over the result
    // without a check of their own.
    std::vector<Voucher> vouchers() {
        auto list = db_->get_vouchers(1, -1);
        EXPECT_TRUE(list.ok());
        return list.ok() ? *list : std::vector<Voucher>{};
    }

    // Returns an optional and records no failure when nothing matches, unlike the master lookups,
    // because many tests expect a voucher to be absent.
    std::optional<Voucher> voucher(const std::string& type, const std::string& number) {
        for (Voucher& v : vouchers()) {
            if (v.voucher_type == type && v.voucher_number == number) return v;
        }
        return std::nullopt;
    }

    TempDir dir_;
    std::shared_ptr<Database> db_;
};

// The importer does not insist on this envelope: several tests pass bare elements and expect them
// to be imported.
std::string wrap(const std::string& body) { return "<ENVELOPE><BODY>" + body + "</BODY></ENVELOPE>"; }

std::string ledger_xml(const std::string& name, const std::string& extra = "") {
    return "<LEDGER><NAME>" + name + "</NAME>" + extra + "</LEDGER>";
}

// Amount and flag are passed separately and should agree: "-1000" with "Yes" is a debit of 1000,
// "1000" with "No" a credit. Names are inserted without escaping, so they must not hold XML
// special characters.
std::string entry_xml(const std::string& ledger, const std::string& amount, const std::string& flag) {
    return "<ALLLEDGERENTRIES.LIST><LEDGERNAME>" + ledger + "</LEDGERNAME><ISDEEMEDPOSITIVE>" + flag +
           "</ISDEEMEDPOSITIVE><AMOUNT>" + amount + "</AMOUNT></ALLLEDGERENTRIES.LIST>";
}

std::string voucher_xml(const std::string& type, const std::string& number, const std::string& entries) {
    std::string v = "<VOUCHER VCHTYPE=\"" + type + "\"><DATE>20250601</DATE><VOUCHERTYPENAME>" + type +
                    "</VOUCHERTYPENAME>";
    // An empty number leaves the element out altogether, which makes the importer generate one of
    // the form IMP-n.
    if (!number.empty()) v += "<VOUCHERNUMBER>" + number + "</VOUCHERNUMBER>";
    return v + entries + "</VOUCHER>";
}

// Debits Office Rent and credits Cash with 1000. Neither ledger has to be in the document.
std::string balanced(const std::string& number, const std::string& type = "Journal") {
    return voucher_xml(type, number, entry_xml("Office Rent", "-1000", "Yes") + entry_xml("Cash", "1000", "No"));
}

// Debit 1000 against credit 900: a gap of 100, far more than the few paise that the books settle
// through round-off.
std::string unbalanced(const std::string& number) {
    return voucher_xml("Journal", number, entry_xml("Office Rent", "-1000", "Yes") + entry_xml("Cash", "900", "No"));
}

TEST_F(TallyXmlImport, NoisyDocument) {
    // Taken before the import, so the check below measures the increase and does not depend on
    // what new books already hold.
    const std::size_t vouchers_before = vouchers().size();
    auto count = import(read_tally_fixture("import_noisy.xml"));
    ASSERT_TRUE(count.ok()) << count.error();
    // 3 ledgers + 2 stock items + 4 vouchers; the nameless ledger and the
    // unbalanced journal are not counted.
    EXPECT_EQ(*count, 9u);
    EXPECT_EQ(vouchers().size(), vouchers_before + 4);

    const Ledger kavya = ledger("Kavya & Sons Traders");
    EXPECT_DOUBLE_EQ(kavya.opening_balance, 100000.0);
    EXPECT_TRUE(kavya.is_debit);
    EXPECT_EQ(kavya.group_name, "Sundry Debtors");
    EXPECT_EQ(kavya.gstin, "27AAKCK1234M1Z2");
    EXPECT_EQ(kavya.state, "Maharashtra");
    const Ledger orvin = ledger("Orvin Suppliers");
    EXPECT_DOUBLE_EQ(orvin.opening_balance, 25000.0);
    EXPECT_FALSE(orvin.is_debit);
    EXPECT_EQ(orvin.gstin, "29AABCO9876Q1Z8");
    EXPECT_EQ(ledger("Office Rent").group_name, "Indirect Expenses");

    const StockItem bolt = item("Steel Bolt M8");
    EXPECT_DOUBLE_EQ(bolt.opening_qty, 10.0);
    EXPECT_DOUBLE_EQ(bolt.opening_rate, 125.5);
    // 10 at 125.50 would be 1255, yet the stored opening value is 0: it is not worked out from
    // quantity and rate.
    EXPECT_DOUBLE_EQ(bolt.opening_val, 0.0);
    EXPECT_DOUBLE_EQ(bolt.gst_rate, 12.0);
    EXPECT_EQ(bolt.hsn_sac, "7318");
    EXPECT_EQ(bolt.unit_symbol, "Nos");
    // Character references are kept as written; an unknown unit is created.
    const StockItem wire = item("Copper Wire &#8211; 2mm");
    EXPECT_DOUBLE_EQ(wire.opening_qty, 1000.0);
    EXPECT_DOUBLE_EQ(wire.opening_val, 12000.0);
    EXPECT_DOUBLE_EQ(wire.gst_rate, 18.0);
    EXPECT_EQ(wire.hsn_sac, "9999");
    EXPECT_EQ(wire.unit_symbol, "Coil");

    auto sale = voucher("Sales", "S/001");
    ASSERT_TRUE(sale);
    EXPECT_EQ(sale->date, "2025-04-05");
    EXPECT_EQ(sale->party_ledger_name, "Kavya & Sons Traders");
    EXPECT_EQ(sale->narration, "Bolts for \"Site B\"&#13;&#10;Delivered");
    // The goods are 800 x 125 = 100000; the total is the party's full debit of 118000, so it
    // includes the other 18000 credited in the voucher.
    EXPECT_DOUBLE_EQ(sale->total_amount, 118000.0);
    EXPECT_TRUE(sale->is_invoice);
    ASSERT_EQ(sale->entries.size(), 4u);
    EXPECT_TRUE(sale->entries[0].is_debit);
    EXPECT_DOUBLE_EQ(sale->entries[0].amount, 118000.0);
    EXPECT_EQ(sale->entries[0].bill_ref_no, "S/001");
    EXPECT_EQ(sale->entries[0].bill_ref_type, "New Ref");
    EXPECT_FALSE(sale->entries[1].is_debit);
    EXPECT_EQ(sale->entries[2].bill_ref_type, "On Account");
    ASSERT_EQ(sale->inventory.size(), 1u);
    EXPECT_EQ(sale->inventory[0].item_name, "Steel Bolt M8");
    EXPECT_DOUBLE_EQ(sale->inventory[0].quantity, 800.0);
    EXPECT_DOUBLE_EQ(sale->inventory[0].rate, 125.0);
    EXPECT_DOUBLE_EQ(sale->inventory[0].amount, 100000.0);

    // The total is the whole debit side: goods and tax.
    auto purchase = voucher("Purchase", "P-17");
    ASSERT_TRUE(purchase);
    EXPECT_EQ(purchase->date, "2025-05-01");
    EXPECT_DOUBLE_EQ(purchase->total_amount, 59000.0);
    EXPECT_EQ(purchase->entries[2].bill_ref_type, "Agst Ref");
    EXPECT_EQ(purchase->entries[2].bill_ref_no, "OS/778");

    // Numberless vouchers are numbered after what the call stored before them.
    auto payment = voucher("Payment", "IMP-3");
    ASSERT_TRUE(payment);
    EXPECT_EQ(payment->date, "2025-05-03");
    EXPECT_DOUBLE_EQ(payment->total_amount, 5000.0);
    EXPECT_TRUE(voucher("Receipt", "IMP-4"));
    // The unbalanced journal, left out without failing the document.
    EXPECT_FALSE(voucher("Journal", "J-1"));
}

// The cases run in order against the same books. The two ledgers therefore exist from their second
// appearance on and still count as 2, so an updated master counts like a new one. With them
// present, a refused voucher goes unmentioned and the call succeeds; alone, the same kind of
// voucher makes the call fail with its reason.
TEST_F(TallyXmlImport, ResultRules) {
    const std::string no_elements =
        "No <VOUCHER>, <LEDGER>, or <STOCKITEM> elements found in XML payload. Please verify that this is a "
        "valid XML file.";
    const std::string all_rejected = "All vouchers in XML were rejected (duplicate numbers or constraint violation)";
    const std::string imbalance = "Double-entry imbalance! Total Debit: 1000.00, Total Credit: 900.00, Diff: 100.00";
    const struct {
        const char* label;
        std::string xml;
        // Without a value the import must fail; with one it must succeed and return exactly this
        // count.
        std::optional<std::size_t> count;
        // A part of the expected message, as the full text may say more. Not looked at when a
        // count is given.
        std::string error;
    } cases[] = {
        {"empty", "", std::nullopt, no_elements},
        {"only a mark and spaces", "\xEF\xBB\xBF  \r\n ", std::nullopt, no_elements},
        {"not XML", "hello, world", std::nullopt, no_elements},
        {"self-closing ledger", "<LEDGER/>", std::nullopt, no_elements},
        {"ledger without end tag", "<LEDGER><NAME>A</NAME>" + ledger_xml("B"), 1, ""},
        {"two ledgers", wrap(ledger_xml("Alpha Traders") + ledger_xml("Beta Traders")), 2, ""},
        {"two ledgers, three vouchers",
         wrap(ledger_xml("Alpha Traders") + ledger_xml("Beta Traders") + balanced("R-1") + balanced("R-2") +
              balanced("R-3")),
         5, ""},
        {"two ledgers, only refused vouchers",
         wrap(ledger_xml("Alpha Traders") + ledger_xml("Beta Traders") + unbalanced("U-1")), 2, ""},
        {"refused voucher alone", wrap(unbalanced("U-2")), std::nullopt, imbalance},
        {"unclosed voucher", "<VOUCHER><VOUCHERNUMBER>X</VOUCHERNUMBER>", std::nullopt, all_rejected},
        {"voucher without entries", wrap(voucher_xml("Journal", "E-1", "")), std::nullopt, all_rejected},
        {"unknown voucher type", wrap(balanced("T-1", "Bogus")), std::nullopt, "CHECK constraint failed"},
        {"refused voucher, rest imported", wrap(balanced("M-1") + unbalanced("M-2") + balanced("M-3")), 2, ""},
    };
    for (const auto& c : cases) {
        auto r = import(c.xml);
        if (c.count) {
            ASSERT_TRUE(r.ok()) << c.label << ": " << r.error();
            EXPECT_EQ(*r, *c.count) << c.label;
        } else {
            ASSERT_FALSE(r.ok()) << c.label;
            EXPECT_NE(r.error().find(c.error), std::string::npos) << c.label << ": " << r.error();
        }
    }
    // The refused M-2 stands between these two in one document, so its refusal must undo neither
    // the voucher before it nor the one after.
    EXPECT_TRUE(voucher("Journal", "M-1"));
    EXPECT_FALSE(voucher("Journal", "M-2"));
    EXPECT_TRUE(voucher("Journal", "M-3"));
}

// The balance is stored without its sign and the side separately. With a flag, the flag decides
// alone: "yes" in any case means debit, and another word means credit, so "-1500" with "maybe"
// becomes a credit. Without a flag the sign decides, and zero or unreadable text becomes a debit
// of 0. Commas are dropped wherever they stand, so "1,00,000.50" reads as 100000.5.
TEST_F(TallyXmlImport, LedgerSides) {
    const struct {
        const char* opening;
        const char* flag;  // nullptr: no ISDEEMEDPOSITIVE
        double stored;
        bool is_debit;
    } cases[] = {
        {"-1,500.00", nullptr, 1500, true},  // Tally writes a debit balance negative
        {"-1500", "Yes", 1500, true},
        {"1500", nullptr, 1500, false},
        {"1500", "No", 1500, false},
        {"1500", "yes", 1500, true},
        {"-1500", "maybe", 1500, false},
        {"0", nullptr, 0, true},
        {"abc", nullptr, 0, true},
        {"1,00,000.50", "No", 100000.5, false},
    };
    int n = 0;
    for (const auto& c : cases) {
        // A new name for each case, so that each import creates a ledger and cannot inherit
        // anything from the case before.
        const std::string name = "Side Case " + std::to_string(++n);
        std::string extra = std::string("<OPENINGBALANCE>") + c.opening + "</OPENINGBALANCE>";
        if (c.flag) extra += std::string("<ISDEEMEDPOSITIVE>") + c.flag + "</ISDEEMEDPOSITIVE>";
        auto r = import(ledger_xml(name, extra));
        ASSERT_TRUE(r.ok()) << name << ": " << r.error();
        const Ledger l = ledger(name);
        EXPECT_DOUBLE_EQ(l.opening_balance, c.stored) << c.opening;
        EXPECT_EQ(l.is_debit, c.is_debit) << c.opening << " " << (c.flag ? c.flag : "-");
    }
}

TEST_F(TallyXmlImport, LedgerUpdateKeepsDetailsAndUnknownGroupFallsBack) {
    ASSERT_TRUE(import(ledger_xml("Nila Agencies", "<PARENT>Sundry Creditors</PARENT><OPENINGBALANCE>500"
                                                   "</OPENINGBALANCE><PARTYGSTIN>33AAAAA0000A1Z5</PARTYGSTIN>"
                                                   "<STATENAME>Tamil Nadu</STATENAME>"))
                    .ok());
    // The second import writes the name in capitals and must find the same ledger. It replaces the
    // balance, from a credit of 500 to a debit of 75, but leaves out the GSTIN and state, which
    // must survive.
    ASSERT_TRUE(import(ledger_xml("NILA AGENCIES", "<PARENT>No Such Group</PARENT><OPENINGBALANCE>-75"
                                                   "</OPENINGBALANCE>"))
                    .ok());
    const Ledger l = ledger("Nila Agencies");
    // The unknown parent moves the ledger to group 1; it does not stay in the group set by the
    // first import.
    EXPECT_EQ(l.group_id, 1);
    EXPECT_DOUBLE_EQ(l.opening_balance, 75.0);
    EXPECT_TRUE(l.is_debit);
    EXPECT_EQ(l.gstin, "33AAAAA0000A1Z5");
    EXPECT_EQ(l.state, "Tamil Nadu");
    auto all = db_->get_ledgers(1);
    ASSERT_TRUE(all.ok());
    // The lookup above found the first spelling, and none exists in capitals, so the ledger was
    // neither renamed nor duplicated.
    EXPECT_EQ(std::count_if(all->begin(), all->end(), [](const Ledger& x) { return x.name == "NILA AGENCIES"; }), 0);
}

// Masters of another company stay within that company, also when their group
// is unknown.
TEST_F(TallyXmlImport, SecondCompanyKeepsItsOwnGroups) {
    Company c;
    c.name = "Second Books";
    c.financial_year_from = "2025-04-01";
    c.books_from = "2025-04-01";
    auto id = db_->create_company(c);
    ASSERT_TRUE(id.ok()) << id.error();
    auto r = import(ledger_xml("Lone Ledger", "<PARENT>No Such Group</PARENT>") +
                        "<STOCKITEM><NAME>Lone Item</NAME><BASEUNITS>Nos</BASEUNITS></STOCKITEM>",
                    *id);
    ASSERT_TRUE(r.ok()) << r.error();
    EXPECT_EQ(*r, 2u);
    auto ledgers = db_->get_ledgers(*id);
    auto groups = db_->get_groups(*id);
    ASSERT_TRUE(ledgers.ok() && groups.ok());
    const auto lone = std::find_if(ledgers->begin(), ledgers->end(), [](const Ledger& l) { return l.name == "Lone Ledger"; });
    ASSERT_NE(lone, ledgers->end());
    // Group 1 is the fallback in the first company. Here the ledger's group must be in the second
    // company's own list, so a lookup across companies would show.
    EXPECT_TRUE(std::any_of(groups->begin(), groups->end(), [&](const AccountGroup& g) { return g.id == lone->group_id; }));
    auto items = db_->get_stock_items(*id);
    ASSERT_TRUE(items.ok());
    // Exactly one item, the imported one: a new company starts without stock items.
    ASSERT_EQ(items->size(), 1u);
    EXPECT_EQ(items->front().unit_symbol, "Nos");
}

// A master that could not be written is not counted, and a call that wrote
// nothing says why instead of claiming an import.
TEST_F(TallyXmlImport, FailedMastersAreNotCounted) {
    // The test creates no company 999, so neither master can be written. The ledger comes first in
    // the document, but the message has to name the stock item.
    auto r = import(wrap(ledger_xml("Ghost Ledger") + "<STOCKITEM><NAME>Ghost Item</NAME></STOCKITEM>"), 999);
    ASSERT_FALSE(r.ok());
    EXPECT_NE(r.error().find("Failed to import stock item 'Ghost Item'"), std::string::npos) << r.error();
}

// A voucher whose ledgers cannot be resolved is refused whole (at its first
// name that fails), and the call that imported nothing says which.
TEST_F(TallyXmlImport, UnresolvedLedgersAreReported) {
    // The same kind of voucher goes in for company 1, where missing ledgers can be created; for
    // company 999 that fails at the first entry.
    auto r = import(wrap(balanced("N-1")), 999);
    ASSERT_FALSE(r.ok());
    EXPECT_NE(r.error().find("Failed to resolve ledger 'Office Rent': "), std::string::npos) << r.error();
}

TEST_F(TallyXmlImport, VoucherRules) {
    // Only the ALL list is read when both kinds are present.
    const std::string both = voucher_xml(
        "Journal", "B-1",
        entry_xml("Office Rent", "-1000", "Yes") + entry_xml("Cash", "1000", "No") +
            "<LEDGERENTRIES.LIST><LEDGERNAME>Bank Charges</LEDGERNAME><AMOUNT>-5</AMOUNT></LEDGERENTRIES.LIST>");
    ASSERT_TRUE(import(wrap(both)).ok());
    auto b = voucher("Journal", "B-1");
    ASSERT_TRUE(b);
    // Reading both lists would give a third entry and upset the balance, with 1005 on the debit
    // side against 1000.
    ASSERT_EQ(b->entries.size(), 2u);
    EXPECT_DOUBLE_EQ(b->total_amount, 1000.0);
    EXPECT_TRUE(b->entries[0].is_debit);
    EXPECT_FALSE(b->entries[1].is_debit);
    // Without stock lines a voucher is no invoice; the next one has a stock line and is.
    EXPECT_FALSE(b->is_invoice);

    // Sides from the sign alone, the flag overriding it; an item amount that
    // does not read as a number is quantity times rate.
    const std::string signs =
        "<VOUCHER><VOUCHERNUMBER>G-1</VOUCHERNUMBER><DATE>1/4/2025</DATE>"
        "<ALLLEDGERENTRIES.LIST><LEDGERNAME>Cash</LEDGERNAME><AMOUNT>-250</AMOUNT></ALLLEDGERENTRIES.LIST>"
        "<ALLLEDGERENTRIES.LIST><LEDGERNAME>Office Rent</LEDGERNAME><AMOUNT>-250</AMOUNT>"
        "<ISDEEMEDPOSITIVE>No</ISDEEMEDPOSITIVE></ALLLEDGERENTRIES.LIST>"
        "<INVENTORYENTRIES.LIST><STOCKITEMNAME>Loose Nails</STOCKITEMNAME><BILLEDQTY>4 kg</BILLEDQTY>"
        "<RATE>2.50/kg</RATE><AMOUNT>n/a</AMOUNT></INVENTORYENTRIES.LIST>"
        "</VOUCHER>";
    ASSERT_TRUE(import(signs).ok());
    // The document gives no voucher type, so finding it as a Journal checks the default.
    auto g = voucher("Journal", "G-1");
    ASSERT_TRUE(g);
    // 1/4/2025 is read day first: 1 April, not 4 January.
    EXPECT_EQ(g->date, "2025-04-01");
    EXPECT_TRUE(g->entries[0].is_debit);
    // Both amounts are -250, so by sign alone both would be debits and the voucher would not
    // balance. The flag "No" turns this one into the credit.
    EXPECT_FALSE(g->entries[1].is_debit);
    EXPECT_EQ(g->entries[0].bill_ref_type, "On Account");
    ASSERT_EQ(g->inventory.size(), 1u);
    EXPECT_DOUBLE_EQ(g->inventory[0].quantity, 4.0);
    // 4 kg at 2.50 makes 10, since the amount "n/a" is no number. The units after the figures are
    // ignored.
    EXPECT_DOUBLE_EQ(g->inventory[0].amount, 10.0);
    EXPECT_TRUE(g->is_invoice);
}

// The import posts through the books' own voucher rules: an amount beyond
// what the books can add up is refused alone, a voucher out by the allowance
// is stored balanced through round-off, and a new "Bank Charges" ledger is an
// expense.
TEST_F(TallyXmlImport, VouchersMeetTheBooksRules) {
    const std::string doc = wrap(
        voucher_xml("Journal", "H-1",
                    entry_xml("Office Rent", "-100000000000000000", "Yes") +
                        entry_xml("Cash", "100000000000000000", "No")) +
        voucher_xml("Journal", "R-1", entry_xml("Bank Charges", "-336.25", "Yes") + entry_xml("Cash", "336.30", "No")) +
        balanced("J-1"));
    auto r = import(doc);
    // The call succeeds because two of the three vouchers went in; the refusal of H-1 shows only
    // in its absence.
    ASSERT_TRUE(r.ok()) << r.error();
    EXPECT_FALSE(voucher("Journal", "H-1"));
    EXPECT_TRUE(voucher("Journal", "J-1"));
    auto rounded = voucher("Journal", "R-1");
    ASSERT_TRUE(rounded);
    // Debit 336.25 against credit 336.30 leaves the debit side 0.05 short, so a third entry on
    // Round Off debits the difference.
    ASSERT_EQ(rounded->entries.size(), 3u);
    EXPECT_EQ(rounded->entries[2].ledger_name, "Round Off");
    EXPECT_DOUBLE_EQ(rounded->entries[2].amount, 0.05);
    EXPECT_TRUE(rounded->entries[2].is_debit);
    EXPECT_EQ(ledger("Bank Charges").group_name, "Indirect Expenses");

    // Alone in its document, a refused voucher makes the call fail, which brings its reason to
    // light. The exponent form must be read as a number to get that far.
    auto refused = import(wrap(voucher_xml("Journal", "H-2", entry_xml("Office Rent", "-2e17", "Yes") +
                                                                 entry_xml("Cash", "2e17", "No"))));
    ASSERT_FALSE(refused.ok());
    EXPECT_NE(refused.error().find("entries[0].amount is beyond what the books hold"), std::string::npos)
        << refused.error();
}

// A second document without voucher numbers continues the numbering instead
// of clashing with the first and losing its vouchers.
TEST_F(TallyXmlImport, GeneratedNumbersAreUniqueAcrossCalls) {
    // The refused voucher stands third and must not use up a number: round one stores IMP-1 to
    // IMP-3, round two IMP-4 to IMP-6. A number lost to it would show as a gap below and as an
    // IMP-7.
    const std::string doc = wrap(balanced("") + balanced("") + unbalanced("") + balanced(""));
    for (int round = 0; round < 2; ++round) {
        auto r = import(doc);
        ASSERT_TRUE(r.ok()) << r.error();
        EXPECT_EQ(*r, 3u);
    }
    for (int n = 1; n <= 6; ++n) EXPECT_TRUE(voucher("Journal", "IMP-" + std::to_string(n))) << n;
    EXPECT_FALSE(voucher("Journal", "IMP-7"));
}

// A document whose voucher count spans several write batches.
TEST_F(TallyXmlImport, LargeDocumentSpansBatches) {
    std::string body;
    const int total = 1203;
    for (int i = 1; i <= total; ++i) {
        // Every hundredth voucher is refused: 12 of 1203, which leaves 1191. The refusals are
        // spread over the document, so a batch has to go on after them and keep what it already
        // took.
        body += (i % 100 == 0) ? unbalanced("L-" + std::to_string(i)) : balanced("L-" + std::to_string(i));
    }
    auto r = import(wrap(body));
    ASSERT_TRUE(r.ok()) << r.error();
    EXPECT_EQ(*r, static_cast<std::size_t>(total - total / 100));
    // The last voucher comes after the last refused one, so finding it shows that the final,
    // partly filled batch was written too.
    EXPECT_TRUE(voucher("Journal", "L-1203"));
    EXPECT_FALSE(voucher("Journal", "L-1200"));
    // The batches leave the connection as they found it: no transaction
    // open, its temporary-storage setting back.
    db_->with_connection([](sqlite3* conn) {
        // SQLite reports autocommit as nonzero only outside a transaction.
        EXPECT_NE(sqlite3_get_autocommit(conn), 0);
        sqlite3_stmt* st = nullptr;
        ASSERT_EQ(sqlite3_prepare_v2(conn, "PRAGMA temp_store", -1, &st, nullptr), SQLITE_OK);
        ASSERT_EQ(sqlite3_step(st), SQLITE_ROW);
        // 0 is SQLite's default for temp_store.
        EXPECT_EQ(sqlite3_column_int(st, 0), 0);
        // Finalized before the connection is handed back, since a statement left open would hold
        // on to it.
        sqlite3_finalize(st);
    });
}

// Whatever the bytes, an import answers with a count or an error and leaves
// the books consistent: cut-off, shuffled and corrupted versions of a real
// document.
TEST_F(TallyXmlImport, DamagedDocumentsNeverBreakTheImport) {
    const std::string doc = read_tally_fixture("import_noisy.xml");
    // The seed is fixed and the standard defines the generator's sequence, so a failing round can
    // be repeated.
    std::mt19937 rng(20250401);
    for (int round = 0; round < 150; ++round) {
        std::string damaged = doc;
        switch (round % 3) {
            case 0:
                // The new length runs from 0 to one less than the full size: the document may be
                // empty but is never whole.
                damaged.resize(rng() % doc.size());
                break;
            case 1:
                // Overwrites up to 40 places with arbitrary bytes, zero bytes and invalid UTF-8
                // included.
                for (int k = 0; k < 40; ++k) damaged[rng() % damaged.size()] = static_cast<char>(rng() % 256);
                break;
            default: {
                const std::size_t a = rng() % doc.size(), b = rng() % doc.size();
                // Puts the tail before the head and drops the middle. For 100 bytes with cuts at
                // 30 and 70, the last 30 bytes come first, then the first 30, and the 40 between
                // are lost.
                damaged = doc.substr(std::max(a, b)) + doc.substr(0, std::min(a, b));
            }
        }
        // Either outcome is accepted, as some damaged documents still hold complete elements. A
        // failure must carry a message, though.
        auto r = import(damaged);
        if (!r.ok()) {
            EXPECT_FALSE(r.error().empty()) << round;
        }
    }
    // Checked once at the end, over what all 150 imports left behind in the same books.
    auto check = db_->check_integrity();
    ASSERT_TRUE(check.ok()) << check.error();
    EXPECT_EQ((*check)["status"], "ok");
}

}  // namespace
}  // namespace zelvora
