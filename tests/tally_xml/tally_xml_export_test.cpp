/*
 * Checks the XML export of ledgers, companies and vouchers. The sample lists are chosen for their
 * edge cases and compared with stored documents; further tests export empty lists and values full
 * of markup. Well-formedness is checked beside the text, and for vouchers several fields are also
 * read back with extract_tag to show that escaping loses nothing.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tally_xml/tally_xml_engine.h"
#include "tally_xml/tally_xml_support.h"

namespace zelvora {
namespace {

using testing::read_tally_fixture;
using testing::xml_well_formed;

Ledger ledger(std::string name, std::optional<std::string> group, double opening, bool debit,
              std::optional<std::string> gstin = std::nullopt,
              std::optional<std::string> state = std::nullopt) {
    Ledger l;
    l.name = std::move(name);
    l.group_name = std::move(group);
    l.opening_balance = opening;
    l.is_debit = debit;
    l.gstin = std::move(gstin);
    l.state = std::move(state);
    return l;
}

VoucherEntry entry(std::optional<std::string> name, double amount, bool debit,
                   std::string bill_type = "New Ref", std::optional<std::string> bill_no = std::nullopt) {
    VoucherEntry e;
    e.ledger_name = std::move(name);
    e.amount = amount;
    e.is_debit = debit;
    e.bill_ref_type = std::move(bill_type);
    e.bill_ref_no = std::move(bill_no);
    return e;
}

// Each row brings a case that the export has to settle: an amount with a third decimal, markup in
// a name, zero balances on either side, and optional fields that are absent in one row but present
// and empty in another.
std::vector<Ledger> sample_ledgers() {
    return {
        ledger("Cash", "Cash-in-Hand", 1500, true),
        ledger("R & Sons <Agency>", "Sundry Creditors", 1234.567, false, "27AAACR5055K1Z5", "Maharashtra"),
        ledger("Zero Debit", std::nullopt, 0, true, ""),
        ledger("Zero Credit", "Capital Account", 0, false, std::nullopt, ""),
    };
}

std::vector<Company> sample_companies() {
    Company a;
    a.name = "Meher & Daughters";
    a.financial_year_from = "2025-04-01";
    a.books_from = "2025-04-01";
    a.gstin = "27ABCDE1234F1Z5";
    a.state = "Maharashtra";
    // Leaves the tax number and state unset, and its books begin later than its financial year, so
    // a mix-up of the two dates would show.
    Company b;
    b.name = "Plain Traders";
    b.financial_year_from = "2026-04-01";
    b.books_from = "2026-05-15";
    return {a, b};
}

std::vector<Voucher> sample_vouchers() {
    Voucher sale;
    sale.voucher_type = "Sales";
    sale.voucher_number = "A&B/1";
    sale.date = "2025-04-05";
    sale.party_ledger_name = "R & Sons <Agency>";
    sale.narration = "Five \"fragile\" widgets";
    // The debit of 590 faces 500, 45 and 45.004. The extra thousandths, the missing bill numbers
    // and the empty bill type are there to fix how such values are written.
    sale.entries = {entry("R & Sons <Agency>", 590, true, "New Ref", "INV-7"),
                    entry("Sales Account (18% GST)", 500, false, "New Ref"),
                    entry("CGST", 45, false, "On Account"), entry("SGST", 45.004, false, "")};
    InventoryEntry item;
    item.item_name = "Widget 'Mini'";
    item.quantity = 5;
    item.rate = 100;
    item.amount = 500;
    // The second item is left at its defaults, so the stored document also pins what an unfilled
    // row looks like.
    sale.inventory = {item, InventoryEntry{}};

    Voucher payment;
    payment.voucher_type = "Payment";
    payment.voucher_number = "7";
    payment.date = "2025-04-06";
    payment.narration = "";
    // The first entry has a bill reference but no ledger name. This voucher's narration is set but
    // empty, and its party name is never set.
    payment.entries = {entry(std::nullopt, 1000, true, "Agst Ref", "RENT-APR"), entry("Cash", 1000, false)};
    return {sale, payment};
}

TEST(TallyXmlExport, GoldenDocuments) {
    const struct {
        const char* fixture;
        std::string xml;
    } cases[] = {
        {"export_ledgers.xml", TallyXmlEngine::export_ledgers_to_xml(sample_ledgers())},
        {"export_companies.xml", TallyXmlEngine::export_companies_to_xml(sample_companies())},
        {"export_vouchers.xml", TallyXmlEngine::export_vouchers_to_xml(sample_vouchers())},
    };
    for (const auto& c : cases) {
        // The comparison is exact, so any change of layout in the export needs the stored document
        // changed with it. The next check is separate because a stored document could itself be
        // malformed.
        EXPECT_EQ(c.xml, read_tally_fixture(c.fixture)) << c.fixture;
        EXPECT_TRUE(xml_well_formed(c.xml)) << c.fixture;
    }
}

std::size_t count_lines(const std::string& s) {
    std::size_t n = 0;
    // The comparison adds 1 or 0. Line breaks are counted, so text after the last one would not
    // count as a line.
    for (char c : s) n += c == '\n';
    return n;
}

TEST(TallyXmlExport, EmptyListsWriteHeadAndTailOnly) {
    const std::string ledgers = TallyXmlEngine::export_ledgers_to_xml({});
    const std::string companies = TallyXmlEngine::export_companies_to_xml({});
    const std::string vouchers = TallyXmlEngine::export_vouchers_to_xml({});
    EXPECT_EQ(count_lines(ledgers), 13u);
    // With no rows, the ledger and company exports are the same document, so the loop below need
    // not check the company one again.
    EXPECT_EQ(ledgers, companies);
    EXPECT_EQ(count_lines(vouchers), 15u);
    for (const std::string* doc : {&ledgers, &vouchers}) {
        EXPECT_TRUE(doc->ends_with("</ENVELOPE>\n"));
        EXPECT_TRUE(xml_well_formed(*doc));
    }
}

// Stored text is free text: whatever a field holds, the document stays
// well-formed and the field reads back as stored.
TEST(TallyXmlExport, HostileValuesStayWellFormed) {
    // Combines the characters that XML reserves with an entity already written out and the end
    // mark of a CDATA section. The "&" of that entity has to be escaped again, or it would read
    // back as a bare "&".
    const std::string nasty = "<x a=\"1\">&amp;'</x>]]>";
    Voucher v;
    v.voucher_type = nasty;
    v.voucher_number = nasty;
    v.date = "20<25>-04-01";
    v.party_ledger_name = nasty;
    v.narration = nasty;
    v.entries = {entry(nasty, 1, true, nasty, nasty), entry(nasty, 1, false)};
    InventoryEntry item;
    item.item_name = nasty;
    v.inventory = {item};
    const std::string vouchers = TallyXmlEngine::export_vouchers_to_xml({v});
    EXPECT_TRUE(xml_well_formed(vouchers));
    // extract_tag undoes the escaping, so equality here means a full round trip.
    EXPECT_EQ(extract_tag(vouchers, "VOUCHERTYPENAME"), nasty);
    EXPECT_EQ(extract_tag(vouchers, "VOUCHERNUMBER"), nasty);
    // The export takes the hyphens out of a date and does not check the rest, so the angle
    // brackets survive and have to be escaped like other text.
    EXPECT_EQ(extract_tag(vouchers, "DATE"), "20<25>0401");
    // The second entry keeps the default "New Ref", so this match comes from the first entry.
    EXPECT_EQ(extract_tag(vouchers, "BILLTYPE"), nasty);
    EXPECT_EQ(extract_tag(vouchers, "STOCKITEMNAME"), nasty);

    Company c;
    c.name = nasty;
    c.financial_year_from = nasty;
    c.books_from = nasty;
    c.gstin = nasty;
    c.state = nasty;
    EXPECT_TRUE(xml_well_formed(TallyXmlEngine::export_companies_to_xml({c})));
    EXPECT_TRUE(xml_well_formed(
        TallyXmlEngine::export_ledgers_to_xml({ledger(nasty, nasty, 1, true, nasty, nasty)})));
    // Control codes and broken UTF-8 cannot appear in XML even escaped.
    const std::string raw = std::string("bell\x07 nul") + '\0' + " latin1 \xE9 cut \xE2\x82";
    // Only well-formedness is asked for, since XML cannot carry these bytes and the text could not
    // read back as stored. The zero byte was added as a single character because a string literal
    // would have ended at it.
    EXPECT_TRUE(xml_well_formed(TallyXmlEngine::export_ledgers_to_xml({ledger(raw, raw, 1, false, raw, raw)})));
}

}  // namespace
}  // namespace zelvora
