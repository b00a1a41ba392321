// GSTR-3B: outward tax (table 3.1) and input tax credit (table 4), from each
// voucher's supplies, so that table 3.1 is GSTR-1 net of its notes.
#include <algorithm>
#include <cctype>

#include "gst/gst_engine.h"
#include "gst/gst_words.h"
#include "models/money.h"

namespace zelvora {

namespace {

struct Heads {
    Money taxable, igst, cgst, sgst, cess;
    void add(const VoucherSupplies& s, int sign) {
        taxable += s.taxable() * sign;
        igst += s.igst() * sign;
        cgst += s.cgst() * sign;
        sgst += s.sgst() * sign;
        cess += s.cess() * sign;
    }
};

// The section number is matched as written, the phrase in any letter case. A purchase without a
// narration counts as eligible.
bool is_blocked_purchase(const Voucher& v) {
    if (!v.narration) return false;
    const std::string& n = *v.narration;
    if (gst_detail::contains(n, "17(5)")) return true;
    std::string lower(n);
    // The unsigned char parameter is needed because std::tolower is undefined for negative values,
    // which plain char may hold for non-ASCII bytes.
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return gst_detail::contains(lower, "blocked itc");
}

// Notes are netted in the final sums, whatever their order in the month;
// a month whose notes outweigh its supplies reports nothing, never a
// negative figure.
double floored(Money m) { return std::max(m, Money::zero()).rupees(); }

JsonValue tax_block(const Heads& h) {
    JsonValue o = JsonValue::object();
    o["cess"] = floored(h.cess);
    o["cgst"] = floored(h.cgst);
    o["igst"] = floored(h.igst);
    o["sgst"] = floored(h.sgst);
    return o;
}

}  // namespace

JsonValue GstEngine::build_gstr3b(const GstMasters& masters, const std::vector<Voucher>& vouchers) {
    Heads out, eligible, blocked;
    for (const Voucher& v : vouchers) {
        const VoucherSupplies s = supplies_of(v, masters);
        if (s.flow == SupplyFlow::Outward) {
            out.add(s, s.document == SupplyDocument::CreditNote ? -1 : 1);
        } else if (s.flow == SupplyFlow::Inward) {
            if (s.document == SupplyDocument::Invoice)
                (is_blocked_purchase(v) ? blocked : eligible).add(s, 1);
            else
                eligible.add(s, -1);  // a return or a price cut lowers the credit taken
        }
    }

    JsonValue supplies = tax_block(out);
    supplies["total_taxable_value"] = floored(out.taxable);
    JsonValue t31 = JsonValue::object();
    t31["outward_taxable_supplies"] = std::move(supplies);
    t31["title"] = "Details of Outward Supplies and inward supplies liable to reverse charge";

    JsonValue itc = tax_block(eligible);
    JsonValue ineligible = JsonValue::object();
    ineligible["as_per_section_17_5"] = tax_block(blocked);
    ineligible["others"] = tax_block(Heads{});
    JsonValue t4 = JsonValue::object();
    t4["all_other_itc"] = itc;
    t4["ineligible_itc_table_4d"] = std::move(ineligible);
    t4["net_itc_available"] = std::move(itc);
    t4["title"] = "Eligible and Ineligible Input Tax Credit (ITC)";

    JsonValue result = JsonValue::object();
    result["table_3_1"] = std::move(t31);
    result["table_4_itc"] = std::move(t4);
    return result;
}

}  // namespace zelvora
