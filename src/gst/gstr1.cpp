// GSTR-1: outward supplies of the period's Sales vouchers, split into B2B,
// B2CL, B2CS, the HSN summary and the document summary, and the period's
// credit and debit notes on buyers in the note sections (or netted into
// B2CS for small unregistered supplies).
#include <cmath>
#include <cstdio>
#include <map>
#include <string>
#include <tuple>
#include <unordered_map>

#include "gst/gst_engine.h"
#include "gst/gst_words.h"
#include "models/money.h"

namespace zelvora {

namespace {

// B2CS rows are keyed by supply type, place of supply and whole-number rate.
// An ordered map keeps the rows in ascending key order so that two runs over
// the same books give the same bytes.
using B2csKey = std::tuple<std::string, std::string, uint32_t>;

// Sums stay unrounded here and are rounded only when written, so a B2CS row built from many
// vouchers does not gather rounding differences.
struct TaxSums {
    double taxable = 0.0;
    double cgst = 0.0;
    double sgst = 0.0;
    double igst = 0.0;
};

// Rounds half away from zero, so 12.5 becomes 13. NaN, zero and negative rates become 0 and huge
// ones are capped, because casting a double outside the range of uint32_t is undefined behaviour.
uint32_t to_group_rate(double rate) {
    double r = std::round(rate);
    if (std::isnan(r) || r <= 0.0) return 0;
    if (r >= 4294967295.0) return 4294967295u;
    return static_cast<uint32_t>(r);
}

// One rate's figures of an invoice or note; the central and state halves
// only where the section carries them (B2B and registered notes).
JsonValue item_detail(const TaxSums& s, double rate, bool with_halves) {
    JsonValue det = JsonValue::object();
    if (with_halves) {
        det["camt"] = round2(s.cgst);
        det["samt"] = round2(s.sgst);
    }
    det["csamt"] = 0.0;
    det["iamt"] = round2(s.igst);
    // The rate goes out as given: an item rate of 12.5 stays 12.5 here, while the B2CS key would
    // hold 13.
    det["rt"] = rate;
    det["txval"] = round2(s.taxable);
    return det;
}

// An invoice or note carries one item holding its whole sums, so the number is fixed at 1.
JsonValue item_list(JsonValue itm_det) {
    JsonValue item = JsonValue::object();
    item["itm_det"] = std::move(itm_det);
    item["num"] = 1;
    return JsonValue::array({std::move(item)});
}

// Pads to at least four digits: 7 gives INV-0007 and 12345 gives INV-12345. A count below 1 is
// read as 1, so a period without sales still gets a valid range end.
std::string doc_number(int64_t n) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "INV-%04lld", static_cast<long long>(n < 1 ? 1 : n));
    return buf;
}

}  // namespace

// Turns 2026-10-05 into 05-10-2026. Text that does not split into exactly three parts comes back
// unchanged, and the parts are not checked to be numbers.
std::string format_gst_date(std::string_view date) {
    auto parts = gst_detail::split3(date);
    if (!parts) return std::string(date);
    return parts->day + "-" + parts->month + "-" + parts->year;
}

// One pass over the vouchers writes B2CL, unregistered notes and HSN rows straight out, and
// gathers the other sections in maps that are emptied after the loop. The order of the vouchers
// matters: it decides the period and the order of rows inside each list.
Gstr1Export GstEngine::build_gstr1(const Company& company,
                                   const std::vector<Voucher>& vouchers,
                                   const std::vector<Ledger>& ledgers) {
    // Holds pointers into the caller's ledgers, which stay valid because that vector is not
    // changed during the call.
    std::unordered_map<int64_t, const Ledger*> ledger_by_id;
    ledger_by_id.reserve(ledgers.size());
    for (const auto& l : ledgers) ledger_by_id.emplace(l.id, &l);  // first one wins

    Gstr1Export ret;
    // Stands only when no Sales voucher has a date that splits into three parts.
    ret.fp = "102026";
    int64_t invoice_count = 0;
    double total = 0.0;
    std::map<std::string, JsonValue> b2b_groups;  // ascending buyer GSTIN
    std::map<B2csKey, TaxSums> b2cs_groups;
    std::map<std::string, JsonValue> cdnr_groups;  // ascending buyer GSTIN
    JsonValue hsn_data = JsonValue::array();

    for (const Voucher& v : vouchers) {
        const bool sale = v.voucher_type == "Sales";
        // A sale is never tested as a note, so the two flags exclude each other. Purchases, and
        // debit notes without a sales ledger, are skipped by the next line.
        const bool note = !sale && gst_detail::is_outward_note(v);
        if (!sale && !note) continue;

        // Newest first, so the period ends up that of the oldest invoice.
        auto parts = gst_detail::split3(v.date);
        // Each datable sale overwrites the last: 2026-10-05 gives 102026. Notes leave the period
        // alone.
        if (sale && parts) ret.fp = parts->month + parts->year;

        // Stays null when the voucher names no party or an unknown one; the GSTIN is then empty
        // and the voucher is treated as one to an unregistered buyer.
        const Ledger* party = nullptr;
        if (v.party_ledger_id) {
            auto it = ledger_by_id.find(*v.party_ledger_id);
            if (it != ledger_by_id.end()) party = it->second;
        }
        std::string buyer_gstin = (party && party->gstin) ? *party->gstin : std::string();

        // The voucher's own place of supply wins over the party's state, and the fixed code is
        // used only when neither is set.
        std::string pos;
        if (v.place_of_supply) pos = *v.place_of_supply;
        else if (party && party->state_code) pos = *party->state_code;
        else pos = "07";
        // An exact text comparison, so both sides must write the state code alike: "7" and "07"
        // would count as different states.
        const bool intra = pos == company.state_code;

        TaxSums s;
        for (const VoucherEntry& e : v.entries) {
            // An entry without a ledger name cannot be classed, so it adds nothing.
            if (!e.ledger_name || gst_detail::is_party_entry(v, e)) continue;
            switch (gst_detail::gstr1_word(*e.ledger_name)) {
                case gst_detail::Word::Sales: s.taxable += e.amount; break;
                case gst_detail::Word::Cgst: s.cgst += e.amount; break;
                case gst_detail::Word::Sgst: s.sgst += e.amount; break;
                case gst_detail::Word::Igst: s.igst += e.amount; break;
                case gst_detail::Word::None: break;
            }
        }
        if (sale && s.taxable == 0.0) {
            // No sales ledger in the entries: read the total as 18% inclusive.
            // A note counts only what its lines say, as GSTR-3B nets it.
            s.taxable = v.total_amount / 1.18;
            // A total of 1180 gives a taxable value of 1000 and tax of 180: 90 and 90 within the
            // state, or 180 as IGST. The amounts are assigned, not added, so tax already summed
            // under those heads is not counted twice.
            double tax = v.total_amount - s.taxable;
            if (intra) {
                s.cgst = tax * 0.5;
                s.sgst = tax * 0.5;
            } else {
                s.igst = tax;
            }
        }

        // The first rate is written in the item details, the second goes into the B2CS key. With
        // inventory, the first line's rate speaks for the whole voucher, and a missing rate counts
        // as 18.
        double invoice_rate;
        double group_rate;
        if (!v.inventory.empty()) {
            invoice_rate = v.inventory.front().gst_rate.value_or(18.0);
            group_rate = std::round(invoice_rate);
        } else if (s.taxable > 0.0) {
            // Rounding absorbs small differences in the booked tax: 89.99 + 89.99 on 1000 is
            // 17.998, which gives 18. The test above keeps a zero taxable value from being a
            // divisor.
            invoice_rate = std::round((s.cgst + s.sgst + s.igst) / s.taxable * 100.0);
            group_rate = invoice_rate;
        } else {
            invoice_rate = group_rate = 18.0;
        }

        if (note) {
            // A credit note lowers the supplies, a debit note raises them;
            // the note sections carry positive amounts with the note's kind.
            const std::string idt = format_gst_date(v.date);
            const bool credit = v.voucher_type == "Credit Note";
            JsonValue nt = JsonValue::object();
            nt["nt_dt"] = idt;
            nt["nt_num"] = v.voucher_number;
            nt["ntty"] = credit ? "C" : "D";
            nt["pos"] = pos;
            nt["val"] = round2(v.total_amount);
            // Length is the only test of a GSTIN here. The order of the branches matters: a
            // registered buyer's note goes to its own section whatever its amount or state.
            if (buyer_gstin.size() == 15) {
                nt["inv_typ"] = "R";
                nt["itms"] = item_list(item_detail(s, invoice_rate, true));
                nt["rchrg"] = "N";
                // Creates the buyer's list on the first note and leaves an existing one as it is,
                // so later notes are appended in voucher order.
                auto [it, fresh] = cdnr_groups.try_emplace(buyer_gstin, JsonValue::array());
                it->second.push_back(std::move(nt));
            } else if (!intra && v.total_amount > 100000.0) {
                nt["itms"] = item_list(item_detail(s, invoice_rate, false));
                nt["typ"] = "B2CL";
                ret.cdnur.push_back(std::move(nt));
            } else {
                // A new row starts from zeros, and notes may come before or after the sales they
                // net against. There is no floor, so a sale of 1000 and a credit note of 1500
                // under the same key leave -500.
                const double sign = credit ? -1.0 : 1.0;
                TaxSums& g = b2cs_groups[B2csKey{intra ? "INTRA" : "INTER", pos, to_group_rate(group_rate)}];
                g.taxable += sign * s.taxable;
                g.cgst += sign * s.cgst;
                g.sgst += sign * s.sgst;
                g.igst += sign * s.igst;
            }
            // Notes stop here, so the HSN rows, the invoice count and the gross total below come
            // from sales alone.
            continue;
        }

        const std::string idt = format_gst_date(v.date);
        // The same tests in the same order as for notes; a change to the limit or the GSTIN test
        // has to be made in both places.
        if (buyer_gstin.size() == 15) {
            JsonValue inv = JsonValue::object();
            inv["idt"] = idt;
            inv["inum"] = v.voucher_number;
            inv["inv_typ"] = "R";
            inv["itms"] = item_list(item_detail(s, invoice_rate, true));
            inv["pos"] = pos;
            inv["rchrg"] = "N";
            inv["val"] = round2(v.total_amount);
            auto [it, fresh] = b2b_groups.try_emplace(buyer_gstin, JsonValue::array());
            it->second.push_back(std::move(inv));
        } else if (!intra && v.total_amount > 100000.0) {
            JsonValue inv = JsonValue::object();
            inv["idt"] = idt;
            inv["inum"] = v.voucher_number;
            inv["itms"] = item_list(item_detail(s, invoice_rate, false));
            inv["val"] = round2(v.total_amount);
            // Each large invoice gets its own element with the place of supply beside it, whereas
            // B2B invoices are grouped by buyer and carry it inside.
            JsonValue el = JsonValue::object();
            el["inv"] = JsonValue::array({std::move(inv)});
            el["pos"] = pos;
            ret.b2cl.push_back(std::move(el));
        } else {
            TaxSums& g = b2cs_groups[B2csKey{intra ? "INTRA" : "INTER", pos, to_group_rate(group_rate)}];
            g.taxable += s.taxable;
            g.cgst += s.cgst;
            g.sgst += s.sgst;
            g.igst += s.igst;
        }

        // One row per inventory line, not merged by code. Tax is worked out from the line's own
        // rate and amount, not from the ledger entries, so a sale without inventory adds no row.
        for (const InventoryEntry& line : v.inventory) {
            const double rate = line.gst_rate.value_or(18.0);
            double c = 0.0, sg = 0.0, ig = 0.0;
            if (intra) {
                // An amount of 1000 at 18 gives 90 for each half and a value of 1180; between
                // states the whole 180 goes to IGST.
                c = rate * 0.5 * line.amount / 100.0;
                sg = c;
            } else {
                ig = rate * line.amount / 100.0;
            }
            JsonValue h = JsonValue::object();
            h["camt"] = round2(c);
            h["csamt"] = 0.0;
            h["desc"] = line.item_name.value_or("");
            h["hsn_sc"] = line.hsn_sac.value_or("1006");
            h["iamt"] = round2(ig);
            // Taken before the row is appended, so the numbering starts at 1 and runs on across
            // invoices.
            h["num"] = static_cast<int64_t>(hsn_data.size() + 1);
            h["qty"] = line.quantity;
            h["samt"] = round2(sg);
            h["txval"] = round2(line.amount);
            h["uqc"] = "BOX";
            h["val"] = round2(line.amount + ig + c + sg);
            hsn_data.push_back(std::move(h));
        }

        ++invoice_count;
        total += v.total_amount;
    }

    for (auto& [ctin, invoices] : b2b_groups) {
        JsonValue el = JsonValue::object();
        el["ctin"] = ctin;
        // Moves each list out of its map, which is not read again afterwards.
        el["inv"] = std::move(invoices);
        ret.b2b.push_back(std::move(el));
    }
    for (auto& [ctin, notes] : cdnr_groups) {
        JsonValue el = JsonValue::object();
        el["ctin"] = ctin;
        el["nt"] = std::move(notes);
        ret.cdnr.push_back(std::move(el));
    }
    // Rows come out by supply type, then place, then rate, with INTER before INTRA.
    for (const auto& [key, g] : b2cs_groups) {
        JsonValue el = JsonValue::object();
        el["camt"] = round2(g.cgst);
        el["csamt"] = 0.0;
        el["iamt"] = round2(g.igst);
        el["pos"] = std::get<1>(key);
        el["rt"] = static_cast<double>(std::get<2>(key));
        el["samt"] = round2(g.sgst);
        el["sply_ty"] = std::get<0>(key);
        el["txval"] = round2(g.taxable);
        ret.b2cs.push_back(std::move(el));
    }
    // Written even without rows, as an object holding an empty list.
    ret.hsn = JsonValue::object();
    ret.hsn["data"] = std::move(hsn_data);

    // The range comes from the count of sales, not from their voucher numbers: three sales give
    // INV-0001 to INV-0003.
    JsonValue docs = JsonValue::object();
    docs["cancel"] = 0;
    docs["from"] = "INV-0001";
    docs["net_issue"] = invoice_count;
    docs["num"] = 1;
    docs["to"] = doc_number(invoice_count);
    docs["totnum"] = invoice_count;
    JsonValue det = JsonValue::object();
    det["doc_num"] = 1;
    det["docs"] = JsonValue::array({std::move(docs)});
    ret.doc_issue = JsonValue::object();
    ret.doc_issue["doc_det"] = JsonValue::array({std::move(det)});

    ret.gstin = company.gstin;
    ret.gt = round2(total);
    ret.cur_gt = ret.gt;
    return ret;
}

}  // namespace zelvora
