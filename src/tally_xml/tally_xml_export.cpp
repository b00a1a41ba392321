// The Tally documents we write. Every value that comes from the books passes
// through escape_xml, including dates, voucher and bill types and numbers, so
// the output is well-formed whatever the stored text holds.
#include <cstdio>

#include "models/money.h"
#include "tally_xml/tally_xml_engine.h"

namespace zelvora {

namespace {

// Plain fixed-point with two decimals; a negative zero keeps its sign.
std::string two_decimals(double value) {
    // The largest double has 309 digits before the point; with sign, point, two decimals and
    // terminator that is 314 bytes, so "%.2f" is not cut short.
    char buf[400];
    const int n = std::snprintf(buf, sizeof buf, "%.2f", value);
    return std::string(buf, n > 0 ? static_cast<std::size_t>(n) : 0);
}

// An amount to the paisa, negated when asked: a negated zero is written
// -0.00, as Tally writes a debit of nothing.
std::string money_text(double rupees, bool negate) {
    const Money m = Money::from_rupees(rupees);
    if (!negate) return m.to_string();
    return m.is_negative() ? (-m).to_string() : "-" + m.to_string();
}

// Turns "2026-10-14" into "20261014". Only dashes are dropped; text in another form passes through
// otherwise unchanged, so the caller still has to escape it.
std::string undashed(std::string_view date) {
    std::string out;
    out.reserve(date.size());
    for (char c : date) {
        if (c != '-') out.push_back(c);
    }
    return out;
}

// Collects one document in a single string. Only element() escapes, and only its value: text given
// to line() and tag names go out as they are, so stored data must use element() or be escaped
// first.
class XmlLines {
public:
    // The size is an estimate that saves reallocations; longer output still grows the string.
    explicit XmlLines(std::size_t reserve) { out_.reserve(reserve); }

    // The indent must not be negative, as the cast would turn it into a huge count.
    void line(int indent, std::string_view text) {
        out_.append(static_cast<std::size_t>(indent), ' ');
        out_.append(text);
        out_.push_back('\n');
    }
    // <TAG>escaped value</TAG>
    void element(int indent, std::string_view tag, std::string_view value) {
        out_.append(static_cast<std::size_t>(indent), ' ');
        out_.push_back('<');
        out_.append(tag);
        out_.push_back('>');
        out_.append(escape_xml(value));
        out_.append("</");
        out_.append(tag);
        out_.append(">\n");
    }
    // Moves the text out, so call it last.
    std::string take() { return std::move(out_); }

private:
    std::string out_;
};

constexpr std::string_view kXmlDeclaration = R"(<?xml version="1.0" encoding="UTF-8"?>)";

// Leaves ENVELOPE, BODY, DATA and COLLECTION open. Each call must be paired with collection_tail,
// with the records written between them at indent 8.
void collection_head(XmlLines& w) {
    w.line(0, kXmlDeclaration);
    w.line(0, "<ENVELOPE>");
    w.line(2, "<HEADER>");
    w.line(4, "<VERSION>1</VERSION>");
    w.line(4, "<STATUS>1</STATUS>");
    w.line(2, "</HEADER>");
    w.line(2, "<BODY>");
    w.line(4, "<DATA>");
    w.line(6, "<COLLECTION>");
}

void collection_tail(XmlLines& w) {
    w.line(6, "</COLLECTION>");
    w.line(4, "</DATA>");
    w.line(2, "</BODY>");
    w.line(0, "</ENVELOPE>");
}

void ledger_entry_block(XmlLines& w, const VoucherEntry& e) {
    // Tally's convention: a debit is deemed positive and carries a negative
    // amount (a debit of nothing is written -0.00, keeping its side).
    const std::string signed_text = money_text(e.amount, e.is_debit);
    w.line(12, "<ALLLEDGERENTRIES.LIST>");
    w.element(14, "LEDGERNAME", e.ledger_name ? std::string_view(*e.ledger_name) : "Account");
    w.element(14, "ISDEEMEDPOSITIVE", e.is_debit ? "Yes" : "No");
    w.element(14, "AMOUNT", signed_text);
    if (!e.bill_ref_type.empty() && e.bill_ref_no) {
        w.line(14, "<BILLALLOCATIONS.LIST>");
        w.element(16, "NAME", *e.bill_ref_no);
        w.element(16, "BILLTYPE", e.bill_ref_type);
        w.element(16, "AMOUNT", signed_text);
        w.line(14, "</BILLALLOCATIONS.LIST>");
    }
    w.line(12, "</ALLLEDGERENTRIES.LIST>");
}

void inventory_block(XmlLines& w, const InventoryEntry& item) {
    w.line(12, "<ALLINVENTORYENTRIES.LIST>");
    w.element(14, "STOCKITEMNAME", item.item_name ? std::string_view(*item.item_name) : "Item");
    w.element(14, "ACTUALQTY", two_decimals(item.quantity));
    w.element(14, "BILLEDQTY", two_decimals(item.quantity));
    w.element(14, "RATE", two_decimals(item.rate));
    w.element(14, "AMOUNT", money_text(item.amount, true));
    w.line(12, "</ALLINVENTORYENTRIES.LIST>");
}

}  // namespace

std::string TallyXmlEngine::export_ledgers_to_xml(const std::vector<Ledger>& ledgers) {
    XmlLines w(512 + ledgers.size() * 256);
    collection_head(w);
    for (const Ledger& l : ledgers) {
        w.line(8, "<LEDGER>");
        w.element(10, "NAME", l.name);
        w.element(10, "PARENT", l.group_name ? std::string_view(*l.group_name) : "Sundry Debtors");
        // The side travels in the flag as well as in the sign, so that our own
        // import, and Tally, read it back on the same side.
        w.element(10, "ISDEEMEDPOSITIVE", l.is_debit ? "Yes" : "No");
        w.element(10, "OPENINGBALANCE", money_text(l.opening_balance, l.is_debit));
        if (l.gstin) w.element(10, "PARTYGSTIN", *l.gstin);
        if (l.state) w.element(10, "STATENAME", *l.state);
        w.line(8, "</LEDGER>");
    }
    collection_tail(w);
    return w.take();
}

std::string TallyXmlEngine::export_companies_to_xml(const std::vector<Company>& companies) {
    XmlLines w(512 + companies.size() * 256);
    collection_head(w);
    for (const Company& c : companies) {
        w.line(8, "<COMPANY>");
        w.element(10, "NAME", c.name);
        w.element(10, "STARTINGFROM", undashed(c.financial_year_from));
        w.element(10, "BOOKSFROM", undashed(c.books_from));
        // These fields are plain strings rather than optionals, so emptiness is what marks them as
        // unset.
        if (!c.gstin.empty()) w.element(10, "GSTIN", c.gstin);
        if (!c.state.empty()) w.element(10, "STATENAME", c.state);
        w.line(8, "</COMPANY>");
    }
    collection_tail(w);
    return w.take();
}

std::string TallyXmlEngine::export_vouchers_to_xml(const std::vector<Voucher>& vouchers) {
    XmlLines w(1024 + vouchers.size() * 1536);
    w.line(0, kXmlDeclaration);
    w.line(0, "<ENVELOPE>");
    w.line(2, "<HEADER>");
    w.line(4, "<TALLYREQUEST>Import Data</TALLYREQUEST>");
    w.line(2, "</HEADER>");
    w.line(2, "<BODY>");
    w.line(4, "<IMPORTDATA>");
    w.line(6, "<REQUESTDESC>");
    w.line(8, "<REPORTNAME>Vouchers</REPORTNAME>");
    w.line(6, "</REQUESTDESC>");
    w.line(6, "<REQUESTDATA>");
    for (const Voucher& v : vouchers) {
        w.line(8, R"(<TALLYMESSAGE xmlns:UDF="TallyUDF">)");
        w.line(10, "<VOUCHER VCHTYPE=\"" + escape_xml(v.voucher_type) + "\" ACTION=\"Create\">");
        w.element(12, "DATE", undashed(v.date));
        w.element(12, "VOUCHERTYPENAME", v.voucher_type);
        w.element(12, "VOUCHERNUMBER", v.voucher_number);
        // A voucher without a party (a journal, a contra) names none.
        if (v.party_ledger_name && !v.party_ledger_name->empty())
            w.element(12, "PARTYLEDGERNAME", *v.party_ledger_name);
        if (v.narration && !v.narration->empty()) w.element(12, "NARRATION", *v.narration);
        for (const VoucherEntry& e : v.entries) ledger_entry_block(w, e);
        for (const InventoryEntry& item : v.inventory) inventory_block(w, item);
        w.line(10, "</VOUCHER>");
        w.line(8, "</TALLYMESSAGE>");
    }
    w.line(6, "</REQUESTDATA>");
    w.line(4, "</IMPORTDATA>");
    w.line(2, "</BODY>");
    w.line(0, "</ENVELOPE>");
    return w.take();
}

}  // namespace zelvora
