#pragma once
// Shared rules of both returns: how an entry's ledger name is classed, which
// entry is the party's own, and how an ISO date splits.
#include <optional>
#include <string>
#include <string_view>

#include "models/voucher.h"

namespace zelvora::gst_detail {

enum class Word { None, Sales, Igst, Cgst, Sgst };

inline bool contains(std::string_view name, std::string_view word) {
    return name.find(word) != std::string_view::npos;
}

// GSTR-1 classes an entry by the first of "Sales", "CGST", "SGST", "IGST"
// found in its ledger name (case-sensitive).
inline Word gstr1_word(std::string_view name) {
    if (contains(name, "Sales")) return Word::Sales;
    if (contains(name, "CGST")) return Word::Cgst;
    if (contains(name, "SGST")) return Word::Sgst;
    if (contains(name, "IGST")) return Word::Igst;
    return Word::None;
}

// GSTR-3B looks for "Sales" (only where outward value counts), then "IGST",
// "CGST", "SGST".
inline Word gstr3b_word(std::string_view name, bool with_sales) {
    if (with_sales && contains(name, "Sales")) return Word::Sales;
    if (contains(name, "IGST")) return Word::Igst;
    if (contains(name, "CGST")) return Word::Cgst;
    if (contains(name, "SGST")) return Word::Sgst;
    return Word::None;
}

// The party's own leg is what the buyer or seller owes or is owed: never a
// taxable value nor a tax, whatever words its name happens to contain
// ("Dhanvek Sales Corp").
inline bool is_party_entry(const Voucher& v, const VoucherEntry& e) {
    return v.party_ledger_id && e.ledger_id == *v.party_ledger_id;
}

// A note that changes outward supplies: every credit note, and a debit note
// raised on a buyer (one with a sales ledger among its lines); any other
// debit note returns a purchase and lowers input credit instead.
inline bool is_outward_note(const Voucher& v) {
    if (v.voucher_type == "Credit Note") return true;
    if (v.voucher_type != "Debit Note") return false;
    for (const auto& e : v.entries)
        if (e.ledger_name && !is_party_entry(v, e) && contains(*e.ledger_name, "Sales")) return true;
    return false;
}

struct DateParts {
    std::string year, month, day;
};

// Splits at "-" when that gives exactly three parts.
inline std::optional<DateParts> split3(std::string_view date) {
    auto a = date.find('-');
    if (a == std::string_view::npos) return std::nullopt;
    auto b = date.find('-', a + 1);
    if (b == std::string_view::npos) return std::nullopt;
    if (date.find('-', b + 1) != std::string_view::npos) return std::nullopt;
    return DateParts{std::string(date.substr(0, a)), std::string(date.substr(a + 1, b - a - 1)),
                     std::string(date.substr(b + 1))};
}

}  // namespace zelvora::gst_detail
