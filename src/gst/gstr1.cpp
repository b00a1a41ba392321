// GSTR-1: outward supplies of the period, from each voucher's supplies:
// B2B, B2CL and B2CS invoices with one item per rate, the notes on buyers,
// the HSN summary net of notes and the document summary.
#include <algorithm>
#include <cctype>
#include <cmath>
#include <map>
#include <set>
#include <string>
#include <tuple>

#include "gst/gst_engine.h"
#include "gst/gst_words.h"
#include "gst/supplies.h"
#include "models/money.h"

namespace zelvora {

namespace {

// Unregistered inter-state invoices above this value are reported one by
// one (B2CL); smaller ones only in sums (B2CS).
const Money kB2clLimit = Money::from_paise(100000 * 100);

// Running totals of one summary row. A `sign` of -1 takes a credit note off: an invoice of 1000
// and a credit note of 200 leave 800. `add` does not touch `qty`, because a `RateSupply` is added
// without one; the HSN loop keeps it itself.
struct Sums {
    Money taxable, igst, cgst, sgst, cess;
    double qty = 0.0;
    void add(const RateSupply& r, int sign) {
        taxable += r.taxable * sign;
        igst += r.igst * sign;
        cgst += r.cgst * sign;
        sgst += r.sgst * sign;
        cess += r.cess * sign;
    }
};

// One item per rate; the central and state halves only where the section
// carries them (B2B and registered notes).
JsonValue items_of(const VoucherSupplies& s, bool with_halves) {
    // Amounts go out as the supplies hold them, with no sign applied. For a note, the direction is
    // told by its "ntty" letter instead.
    JsonValue list = JsonValue::array();
    int64_t num = 1;
    for (const RateSupply& r : s.rates) {
        JsonValue det = JsonValue::object();
        if (with_halves) {
            det["camt"] = r.cgst.rupees();
            det["samt"] = r.sgst.rupees();
        }
        det["csamt"] = r.cess.rupees();
        det["iamt"] = r.igst.rupees();
        det["rt"] = r.rate;
        det["txval"] = r.taxable.rupees();
        JsonValue item = JsonValue::object();
        item["itm_det"] = std::move(det);
        item["num"] = num++;
        list.push_back(std::move(item));
    }
    return list;
}

// Voucher numbers in the order a series runs: runs of digits compare as
// numbers, so INV-9 comes before INV-10.
bool number_before(const std::string& a, const std::string& b) {
    std::size_t i = 0, j = 0;
    while (i < a.size() && j < b.size()) {
        const bool da = std::isdigit(static_cast<unsigned char>(a[i])), db = std::isdigit(static_cast<unsigned char>(b[j]));
        // Digit runs are compared as text and not converted, so a very long number cannot
        // overflow. Once leading zeros are gone, the longer run is the larger number: "9" against
        // "10" is settled by length 1 against 2. One digit is kept so that "000" still reads as
        // "0".
        if (da && db) {
            std::size_t ie = i, je = j;
            while (ie < a.size() && std::isdigit(static_cast<unsigned char>(a[ie]))) ++ie;
            while (je < b.size() && std::isdigit(static_cast<unsigned char>(b[je]))) ++je;
            std::string_view na(a.data() + i, ie - i), nb(b.data() + j, je - j);
            while (na.size() > 1 && na.front() == '0') na.remove_prefix(1);
            while (nb.size() > 1 && nb.front() == '0') nb.remove_prefix(1);
            if (na.size() != nb.size()) return na.size() < nb.size();
            if (na != nb) return na < nb;
            // Equal runs may differ in length, as "007" and "7" do, so each side moves on by its
            // own end.
            i = ie;
            j = je;
        } else {
            if (a[i] != b[j]) return a[i] < b[j];
            ++i;
            ++j;
        }
    }
    // At least one text is used up here. The shorter remainder comes first, so "INV" sorts before
    // "INV-1", and two texts that tie give false both ways, as `std::sort` requires.
    return a.size() - i < b.size() - j;
}

// The numbers of one document kind in the period. Being sets, they count a number once however
// often it turns up.
struct Series {
    std::set<std::string> issued;
    std::set<std::string> cancelled;
};

// The portal's document kinds: 1 invoices for outward supply, 4 debit
// notes, 5 credit notes.
JsonValue doc_issue_of(const std::map<int, Series>& series) {
    JsonValue det_list = JsonValue::array();
    for (const auto& [doc_num, s] : series) {
        // A number that was deleted and then used again counts as issued, not cancelled. With 1, 2
        // and 4 issued and 3 and 4 deleted, the list holds four numbers: "totnum" 4, "cancel" 1,
        // "net_issue" 3, from 1 to 4.
        std::vector<std::string> all(s.issued.begin(), s.issued.end());
        for (const auto& n : s.cancelled)
            if (!s.issued.count(n)) all.push_back(n);
        if (all.empty()) continue;
        // The set orders its members byte by byte, which puts "10" before "9", and the cancelled
        // numbers were appended at the end. Without this sort, front and back would not be the
        // ends of the series.
        std::sort(all.begin(), all.end(), number_before);
        const int64_t cancelled = static_cast<int64_t>(all.size() - s.issued.size());
        JsonValue docs = JsonValue::object();
        docs["cancel"] = cancelled;
        docs["from"] = all.front();
        docs["net_issue"] = static_cast<int64_t>(s.issued.size());
        docs["num"] = 1;
        docs["to"] = all.back();
        docs["totnum"] = static_cast<int64_t>(all.size());
        JsonValue det = JsonValue::object();
        det["doc_num"] = doc_num;
        det["docs"] = JsonValue::array({std::move(docs)});
        det_list.push_back(std::move(det));
    }
    JsonValue out = JsonValue::object();
    out["doc_det"] = std::move(det_list);
    return out;
}

}  // namespace

// The parts are only put in another order; whether they are numbers or a real date is not checked.
std::string format_gst_date(std::string_view date) {
    auto parts = gst_detail::split3(date);
    if (!parts) return std::string(date);
    return parts->day + "-" + parts->month + "-" + parts->year;
}

// Works in two passes: the voucher loop files every outward document under its section and adds up
// the groups, then the loops after it turn the groups into JSON. The grouping maps are ordered, so
// the rows come out in key order whatever order the vouchers arrived in.
Gstr1Export GstEngine::build_gstr1(const GstMasters& masters, const std::vector<Voucher>& given,
                                   const std::vector<CancelledDocument>& cancelled, const std::string& fp) {
    // Oldest first, so each buyer's invoices read in the order issued.
    std::vector<const Voucher*> vouchers;
    // Sorting pointers leaves the caller's list untouched and copies no voucher; they hold as long
    // as `given` does.
    for (const auto& v : given) vouchers.push_back(&v);
    std::stable_sort(vouchers.begin(), vouchers.end(), [](const Voucher* a, const Voucher* b) {
        if (a->date != b->date) return a->date < b->date;
        // Vouchers of the same date go by id. One without an id counts as 0, and the stable sort
        // keeps such vouchers in the order given.
        return a->id.value_or(0) < b->id.value_or(0);
    });

    Gstr1Export ret;
    ret.fp = fp;
    ret.gstin = masters.company.gstin;
    Money turnover;
    std::map<std::string, JsonValue> b2b_groups;   // ascending buyer GSTIN
    std::map<std::string, JsonValue> cdnr_groups;  // ascending buyer GSTIN
    // Keyed by supply type, place of supply and rate. The rate is part of the key as a whole
    // number of hundredths, so grouping does not hinge on comparing doubles.
    std::map<std::tuple<std::string, std::string, int64_t>, std::pair<double, Sums>> b2cs_groups;
    // Keyed by HSN code, unit and rate; the unit belongs in the key because quantities in
    // different units cannot be added.
    std::map<std::tuple<std::string, std::string, int64_t>, std::pair<std::string, Sums>> hsn_groups;
    std::map<int, Series> series;
    series[1];

    for (const Voucher* vp : vouchers) {
        const Voucher& v = *vp;
        const VoucherSupplies s = supplies_of(v, masters);
        // Anything not outward stops here, before it can reach a section, a series or the list of
        // things to fix.
        if (s.flow != SupplyFlow::Outward) continue;
        const bool note = s.document != SupplyDocument::Invoice;
        const bool credit = s.document == SupplyDocument::CreditNote;
        // Credit notes lower the sums; debit notes raise them just as invoices do.
        const int sign = credit ? -1 : 1;
        series[note ? (credit ? 5 : 4) : 1].issued.insert(v.voucher_number);

        for (const auto& name : s.unread_tax_ledgers)
            ret.to_fix.push_back(v.voucher_type + " " + v.voucher_number + ": the tax ledger \"" + name +
                                 "\" names no single one of IGST, CGST, SGST or cess, so its amount is left out");
        // The HSN summary is built from item lines, so a voucher without them would be absent from
        // it while still standing in its section. The user is told instead.
        if (v.inventory.empty() && !s.taxable().is_zero())
            ret.to_fix.push_back(v.voucher_type + " " + v.voucher_number +
                                 ": no item lines, so its value has no HSN code in the HSN summary");

        const std::string idt = format_gst_date(v.date);
        // The limit itself is not large: an inter-state invoice of exactly 1,00,000.00 rupees goes
        // into the B2CS sums, one of 1,00,000.01 is reported singly. For a note, the note's own
        // value decides.
        const bool large_unregistered = !s.registered_party() && !s.intra_state && s.invoice_value > kB2clLimit;
        if (note) {
            JsonValue nt = JsonValue::object();
            nt["nt_dt"] = idt;
            nt["nt_num"] = v.voucher_number;
            nt["ntty"] = credit ? "C" : "D";
            nt["pos"] = s.place_of_supply;
            nt["val"] = s.invoice_value.rupees();
            if (s.registered_party()) {
                nt["inv_typ"] = "R";
                nt["itms"] = items_of(s, true);
                nt["rchrg"] = "N";
                // The array is created at the buyer's first note and reused afterwards, so notes
                // gather under one GSTIN in date order.
                auto [it, fresh] = cdnr_groups.try_emplace(s.party_gstin, JsonValue::array());
                it->second.push_back(std::move(nt));
            } else if (large_unregistered) {
                nt["itms"] = items_of(s, false);
                nt["typ"] = "B2CL";
                ret.cdnur.push_back(std::move(nt));
            } else {
                // Small or intra-state notes to unregistered buyers have no entry of their own;
                // they are netted into the same rows as the invoices below.
                for (const RateSupply& r : s.rates) {
                    auto& g = b2cs_groups[{s.intra_state ? "INTRA" : "INTER", s.place_of_supply, rate_key(r.rate)}];
                    g.first = r.rate;
                    g.second.add(r, sign);
                }
            }
        } else {
            // Turnover adds invoices alone, at their full invoice value. Notes of either kind
            // leave it unchanged.
            turnover += s.invoice_value;
            if (s.registered_party()) {
                JsonValue inv = JsonValue::object();
                inv["idt"] = idt;
                inv["inum"] = v.voucher_number;
                inv["inv_typ"] = "R";
                inv["itms"] = items_of(s, true);
                inv["pos"] = s.place_of_supply;
                inv["rchrg"] = "N";
                inv["val"] = s.invoice_value.rupees();
                auto [it, fresh] = b2b_groups.try_emplace(s.party_gstin, JsonValue::array());
                it->second.push_back(std::move(inv));
            } else if (large_unregistered) {
                JsonValue inv = JsonValue::object();
                inv["idt"] = idt;
                inv["inum"] = v.voucher_number;
                inv["itms"] = items_of(s, false);
                inv["val"] = s.invoice_value.rupees();
                JsonValue el = JsonValue::object();
                // Every large invoice gets its own element with a one-entry list, even when
                // several share a place of supply.
                el["inv"] = JsonValue::array({std::move(inv)});
                el["pos"] = s.place_of_supply;
                ret.b2cl.push_back(std::move(el));
            } else {
                for (const RateSupply& r : s.rates) {
                    auto& g = b2cs_groups[{s.intra_state ? "INTRA" : "INTER", s.place_of_supply, rate_key(r.rate)}];
                    g.first = r.rate;
                    g.second.add(r, 1);
                }
            }
        }

        // The HSN summary: every item line, notes netted.
        for (const ItemSupply& item : s.items) {
            if (item.hsn.empty()) {
                ret.to_fix.push_back(v.voucher_type + " " + v.voucher_number + ": item \"" + item.name +
                                     "\" has no HSN code");
                continue;
            }
            auto& g = hsn_groups[{item.hsn, item.uqc, rate_key(item.rate)}];
            // The row is described by the first named item that falls into it, the oldest
            // voucher's since they are sorted.
            if (g.first.empty()) g.first = item.name;
            // The item is recast as a `RateSupply` so that `Sums::add` applies the sign to all
            // five amounts alike.
            RateSupply r;
            r.rate = item.rate;
            r.taxable = item.taxable;
            r.igst = item.igst;
            r.cgst = item.cgst;
            r.sgst = item.sgst;
            r.cess = item.cess;
            g.second.add(r, sign);
            // Quantity nets like the amounts: 10 sold and 2 on a credit note leave 8.
            g.second.qty += sign * item.quantity;
        }
    }

    for (auto& [ctin, invoices] : b2b_groups) {
        JsonValue el = JsonValue::object();
        el["ctin"] = ctin;
        // The groups are not read again, so their lists are moved out instead of copied.
        el["inv"] = std::move(invoices);
        ret.b2b.push_back(std::move(el));
    }
    for (auto& [ctin, notes] : cdnr_groups) {
        JsonValue el = JsonValue::object();
        el["ctin"] = ctin;
        el["nt"] = std::move(notes);
        ret.cdnr.push_back(std::move(el));
    }
    // "INTER" rows come before "INTRA" ones, then places of supply ascend, then rates.
    for (const auto& [key, g] : b2cs_groups) {
        const Sums& t = g.second;
        JsonValue el = JsonValue::object();
        el["camt"] = t.cgst.rupees();
        el["csamt"] = t.cess.rupees();
        el["iamt"] = t.igst.rupees();
        el["pos"] = std::get<1>(key);
        el["rt"] = g.first;
        el["samt"] = t.sgst.rupees();
        el["sply_ty"] = std::get<0>(key);
        el["txval"] = t.taxable.rupees();
        ret.b2cs.push_back(std::move(el));
    }
    JsonValue hsn_data = JsonValue::array();
    for (const auto& [key, g] : hsn_groups) {
        const Sums& t = g.second;
        JsonValue h = JsonValue::object();
        h["camt"] = t.cgst.rupees();
        h["csamt"] = t.cess.rupees();
        h["desc"] = g.first;
        h["hsn_sc"] = std::get<0>(key);
        h["iamt"] = t.igst.rupees();
        // Taken before the row is pushed, so numbering starts at 1.
        h["num"] = static_cast<int64_t>(hsn_data.size() + 1);
        // Quantities add as doubles; three decimals is what the portal takes.
        h["qty"] = std::round(t.qty * 1000.0) / 1000.0;
        // The key holds hundredths of a percent, so 1800 is written as 18.0.
        h["rt"] = static_cast<double>(std::get<2>(key)) / 100.0;
        h["samt"] = t.sgst.rupees();
        h["txval"] = t.taxable.rupees();
        h["uqc"] = std::get<1>(key);
        // Added up as `Money` and converted once, so the total does not gather rounding from five
        // separate doubles.
        h["val"] = (t.taxable + t.igst + t.cgst + t.sgst + t.cess).rupees();
        hsn_data.push_back(std::move(h));
    }
    ret.hsn = JsonValue::object();
    ret.hsn["data"] = std::move(hsn_data);

    // Must follow the voucher loop. A deletion record has a type and a number but no flow, so a
    // deleted debit note is counted only if that loop met an outward debit note and so created
    // series 4. Types other than these three are ignored.
    for (const CancelledDocument& d : cancelled) {
        if (d.voucher_type == "Sales") series[1].cancelled.insert(d.voucher_number);
        else if (d.voucher_type == "Credit Note") series[5].cancelled.insert(d.voucher_number);
        else if (d.voucher_type == "Debit Note" && series.count(4)) series[4].cancelled.insert(d.voucher_number);
    }
    ret.doc_issue = doc_issue_of(series);
    ret.gt = turnover.rupees();
    ret.cur_gt = ret.gt;
    return ret;
}

}  // namespace zelvora
