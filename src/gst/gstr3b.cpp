// GSTR-3B: outward tax (table 3.1) and input tax credit (table 4).
#include <algorithm>
#include <cctype>

#include "gst/gst_engine.h"
#include "gst/gst_words.h"
#include "models/money.h"

namespace zelvora {

namespace {

// The voucher loop keeps one set of sums for each direction, so additions and reductions stay
// apart until the end.
struct Heads {
    double igst = 0.0;
    double cgst = 0.0;
    double sgst = 0.0;

    // Returns a pointer into this object so the caller can add to the chosen head. Sales and None
    // give null, and the callers below dereference without a check, so they must filter out both
    // words first.
    double* pick(gst_detail::Word w) {
        switch (w) {
            case gst_detail::Word::Igst: return &igst;
            case gst_detail::Word::Cgst: return &cgst;
            case gst_detail::Word::Sgst: return &sgst;
            default: return nullptr;
        }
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

// Notes are subtracted from the final sums rather than from the running
// ones: the window is newest first, so a note is usually met before the
// invoice it reverses, and flooring on the way would throw its amount away.
double net(double added, double lowered) { return round2(std::max(added - lowered, 0.0)); }

// All three parameters are doubles, so swapped heads would still compile: the order is IGST, CGST,
// SGST.
JsonValue tax_block(double igst, double cgst, double sgst) {
    JsonValue o = JsonValue::object();
    o["cess"] = 0.0;
    o["cgst"] = cgst;
    o["igst"] = igst;
    o["sgst"] = sgst;
    return o;
}

}  // namespace

// The loop only adds up and all netting comes after it, so the order of the vouchers does not
// change the result beyond floating-point rounding.
JsonValue GstEngine::build_gstr3b(const std::vector<Voucher>& vouchers) {
    double out_taxable = 0.0, out_taxable_less = 0.0;
    Heads out, out_less, eligible, eligible_less, blocked;

    for (const Voucher& v : vouchers) {
        const std::string& type = v.voucher_type;
        // A debit note raised on a buyer adds to the outward supplies as a
        // sale does; only one returning a purchase lowers input credit.
        const bool sales = type == "Sales" || (type == "Debit Note" && gst_detail::is_outward_note(v));
        const bool purchase = type == "Purchase";
        // Relies on the sales flag above being settled first, so that a debit note is counted on
        // one side only.
        const bool debit_note = type == "Debit Note" && !sales;
        const bool credit_note = type == "Credit Note";
        if (!sales && !purchase && !debit_note && !credit_note) continue;
        // Decided once per voucher, so all tax entries of a purchase go to the same side.
        const bool blocked_itc = purchase && is_blocked_purchase(v);

        for (const VoucherEntry& e : v.entries) {
            if (!e.ledger_name || gst_detail::is_party_entry(v, e)) continue;
            // Sales is asked for only on the outward side. On a purchase, a ledger named "CGST on
            // Sales" is therefore classed as CGST, and the input branches can never pass Sales to
            // pick().
            const auto word = gst_detail::gstr3b_word(*e.ledger_name, sales || credit_note);
            if (word == gst_detail::Word::None) continue;
            if (sales || credit_note) {
                if (word == gst_detail::Word::Sales) {
                    (sales ? out_taxable : out_taxable_less) += e.amount;
                } else {
                    *(sales ? out : out_less).pick(word) += e.amount;
                }
            } else if (purchase) {
                *(blocked_itc ? blocked : eligible).pick(word) += e.amount;
            } else {  // debit note
                *eligible_less.pick(word) += e.amount;
            }
        }
    }

    // Each head is netted by itself: CGST of 90 less notes of 30 gives 60, and less notes of 120
    // gives 0. An excess in one head does not lower another.
    JsonValue supplies = tax_block(net(out.igst, out_less.igst), net(out.cgst, out_less.cgst),
                                   net(out.sgst, out_less.sgst));
    supplies["total_taxable_value"] = net(out_taxable, out_taxable_less);
    JsonValue t31 = JsonValue::object();
    t31["outward_taxable_supplies"] = std::move(supplies);
    t31["title"] = "Details of Outward Supplies and inward supplies liable to reverse charge";

    JsonValue itc = tax_block(net(eligible.igst, eligible_less.igst), net(eligible.cgst, eligible_less.cgst),
                              net(eligible.sgst, eligible_less.sgst));
    JsonValue ineligible = JsonValue::object();
    // Blocked tax is reported as summed, without the netting and the floor at zero used for
    // eligible credit.
    ineligible["as_per_section_17_5"] =
        tax_block(round2(blocked.igst), round2(blocked.cgst), round2(blocked.sgst));
    ineligible["others"] = tax_block(0.0, 0.0, 0.0);
    JsonValue t4 = JsonValue::object();
    // This copy must come before the move into net_itc_available below; the other way round, it
    // would copy a moved-from value.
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
