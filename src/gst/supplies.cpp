/*
 * Splits one voucher's ledger totals by GST rate, and then each rate's figures by item line. In
 * supplies_of the ledger legs give the taxable value and the tax heads, while the item lines give
 * only the rates and the weights for sharing those totals out. Both splits go through shares, so
 * the rates add up to the ledgers and the items add up to their rate, to the paisa. GstMasters has
 * to be filled first and must outlive the result, whose party points into its ledger map.
 * supplies_json turns the finished figures into rupees for output.
 */
#include "gst/supplies.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <map>

#include "db/database.h"
#include "gst/gst_states.h"

namespace zelvora {

namespace {

// The rates the GST law knows; a voucher without item lines is read at the
// one of these its tax shows, within the rounding of two halves.
constexpr double kKnownRates[] = {0.0, 0.1, 0.25, 1.0, 1.5, 3.0, 5.0, 6.0, 7.5, 12.0, 18.0, 28.0, 40.0};

// The casts to unsigned char are needed because isspace is undefined for negative char values,
// which bytes of non-ASCII text can be.
std::string trim(std::string_view s) {
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.front()))) s.remove_prefix(1);
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back()))) s.remove_suffix(1);
    return std::string(s);
}

// Shares of `total` in proportion to `weights`, adding up to it exactly:
// each share rounded down, the paise left over going to the largest
// remainders. All-zero weights put the whole total on the first share.
std::vector<Money> shares(Money total, const std::vector<int64_t>& weights) {
    std::vector<Money> out(weights.size(), Money::zero());
    if (weights.empty()) return out;
    // 128 bits, because a weight in paise times a total in paise can pass the range of int64_t.
    // Weights count by size alone, so a negative line value still draws a positive share.
    __int128 sum = 0;
    for (int64_t w : weights) sum += w < 0 ? -w : w;
    if (sum == 0) {
        out[0] = total;
        return out;
    }
    // The split is done on the absolute amount and the sign put back at the end, so that rounding
    // down means the same for negative totals as for positive ones.
    const bool negative = total.is_negative();
    const int64_t t = total.abs().paise();
    int64_t given = 0;
    std::vector<std::pair<__int128, std::size_t>> remainders;
    for (std::size_t i = 0; i < weights.size(); ++i) {
        const __int128 w = weights[i] < 0 ? -weights[i] : weights[i];
        const __int128 product = w * t;
        const int64_t share = static_cast<int64_t>(product / sum);
        out[i] = Money::from_paise(share);
        given += share;
        remainders.emplace_back(product % sum, i);
    }
    // A stable sort lets the earlier share win a tie: 100 paise over weights 1, 1, 1 gives 33
    // each, and the one paisa left goes to the first, making 34, 33, 33.
    std::stable_sort(remainders.begin(), remainders.end(),
                     [](const auto& a, const auto& b) { return a.first > b.first; });
    // The paise left over are fewer than the shares with a non-zero remainder, so a share of
    // weight zero, whose remainder is zero, gets none of them.
    for (std::size_t k = 0; given < t; ++k, ++given) out[remainders[k % remainders.size()].second] += Money::from_paise(1);
    if (negative)
        for (auto& m : out) m = -m;
    return out;
}

double rate_shown_by(Money taxable, Money tax) {
    if (taxable.is_zero()) return 0.0;
    for (double r : kKnownRates) {
        const Money expected = taxable.percent(r);
        if ((expected - tax).abs() <= Money::from_paise(2)) return r;
    }
    // Not a rate of the law: the books' own ratio, to the hundredth.
    return static_cast<double>(std::llround(static_cast<double>(tax.paise()) * 10000.0 /
                                            static_cast<double>(taxable.paise()))) /
           100.0;
}

// Which side of a leg counts as the document's own: a sale's and a debit
// note's credits, a credit note's debits, a purchase's debits.
bool counts_on_credit(SupplyFlow flow, SupplyDocument doc) {
    if (flow == SupplyFlow::Outward) return doc != SupplyDocument::CreditNote;
    // On the purchase side both kinds of note are read from their credits, because either one
    // takes value back out of the purchase ledgers.
    return doc != SupplyDocument::Invoice;
}

}  // namespace

// Loads the five lists one after another and hands back the first error, so a caller gets either a
// complete set of masters or none.
Result<GstMasters> GstMasters::read(Database& db, int64_t company_id) {
    auto company = db.get_company(company_id);
    if (!company.ok()) return company.take_error();
    auto groups = db.get_groups(company_id);
    if (!groups.ok()) return groups.take_error();
    auto ledgers = db.get_ledgers(company_id);
    if (!ledgers.ok()) return ledgers.take_error();
    auto items = db.get_stock_items(company_id);
    if (!items.ok()) return items.take_error();
    auto units = db.get_units(company_id);
    if (!units.ok()) return units.take_error();
    return from(std::move(*company), *groups, *ledgers, *items, *units);
}

// Copies the lists into maps keyed by id, so the result doesn't depend on the vectors passed in.
// Where an id occurs twice, emplace keeps the first entry.
GstMasters GstMasters::from(Company company, const std::vector<AccountGroup>& groups,
                            const std::vector<Ledger>& ledgers, const std::vector<StockItem>& items,
                            const std::vector<Unit>& units) {
    GstMasters m;
    m.company = std::move(company);
    m.roles = GroupRoles(groups);
    for (const auto& l : ledgers) m.ledgers.emplace(l.id, l);
    for (const auto& i : items) m.items.emplace(i.id, i);
    for (const auto& u : units) m.units.emplace(u.id, u);
    return m;
}

// The pointer leads into the ledgers map and is good only while that entry lives. An unknown id
// gives null, which callers must check.
const Ledger* GstMasters::ledger(int64_t id) const {
    auto it = ledgers.find(id);
    return it == ledgers.end() ? nullptr : &it->second;
}

// An unknown ledger has the role None, so supplies_of counts its leg neither as value nor as tax.
GroupRole GstMasters::role_of_ledger(int64_t id) const {
    const Ledger* l = ledger(id);
    return l ? roles.role_of(l->group_id, l->group_name.value_or("")) : GroupRole::None;
}

// Cuts the name into runs of letters and compares whole words, ignoring case. "Output CGST @ 9%"
// is Cgst, "SGST/UTGST" names one head twice and is Sgst, and "OutputCGST" is None because the
// head is not a word of its own.
TaxKind tax_kind(std::string_view name) {
    bool igst = false, cgst = false, sgst = false, cess = false;
    std::string word;
    auto take = [&] {
        if (word == "IGST") igst = true;
        else if (word == "CGST") cgst = true;
        else if (word == "SGST" || word == "UTGST") sgst = true;
        else if (word == "CESS") cess = true;
        word.clear();
    };
    for (char c : name) {
        if (std::isalpha(static_cast<unsigned char>(c)))
            word += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        else
            take();
    }
    // The loop closes a word only at a character that is not a letter, so a head at the very end
    // of the name is taken here.
    take();
    const int heads = igst + cgst + sgst + cess;
    if (heads != 1) return TaxKind::None;
    if (igst) return TaxKind::Igst;
    if (cgst) return TaxKind::Cgst;
    if (sgst) return TaxKind::Sgst;
    return TaxKind::Cess;
}

// Blank text counts as absent at each step, and a GSTIN that yields no state code falls through to
// the party's own code. Results are trimmed so that supplies_of can compare them as plain strings.
std::string place_of_supply(const Voucher& v, const Ledger* party, const Company& company) {
    if (v.place_of_supply && !trim(*v.place_of_supply).empty()) return trim(*v.place_of_supply);
    if (party) {
        if (party->gstin)
            if (auto code = gstin_state_code(*party->gstin)) return *code;
        if (party->state_code && !trim(*party->state_code).empty()) return trim(*party->state_code);
    }
    return trim(company.state_code);
}

// The voucher's totals are added up from its rates on each call, so they are zero while no rate
// has been filled in.
Money VoucherSupplies::taxable() const {
    Money m;
    for (const auto& r : rates) m += r.taxable;
    return m;
}
Money VoucherSupplies::igst() const {
    Money m;
    for (const auto& r : rates) m += r.igst;
    return m;
}
Money VoucherSupplies::cgst() const {
    Money m;
    for (const auto& r : rates) m += r.cgst;
    return m;
}
Money VoucherSupplies::sgst() const {
    Money m;
    for (const auto& r : rates) m += r.sgst;
    return m;
}
Money VoucherSupplies::cess() const {
    Money m;
    for (const auto& r : rates) m += r.cess;
    return m;
}

// Works in stages that depend on each other: party and place, then the flow, then signed totals
// from the legs, then a rate for each item line, then the totals shared over the rates and the
// rates over the lines. The flow must be settled before the legs are summed, because it decides
// which ledgers hold the value and which side is positive.
VoucherSupplies supplies_of(const Voucher& v, const GstMasters& masters) {
    VoucherSupplies s;
    s.invoice_value = Money::from_rupees(v.total_amount);
    if (v.party_ledger_id) s.party = masters.ledger(*v.party_ledger_id);
    if (s.party && s.party->gstin && is_registered_gstin(*s.party->gstin)) s.party_gstin = trim(*s.party->gstin);
    s.place_of_supply = place_of_supply(v, s.party, masters.company);
    // A voucher whose place fell back to the company's own state is intra-state by this
    // comparison.
    s.intra_state = s.place_of_supply == trim(masters.company.state_code);

    bool has_sales = false, has_purchase = false;
    for (const auto& e : v.entries) {
        // The party's leg is the other side of the entry, not a supply, so it has no say in
        // whether this is a sale or a purchase.
        if (s.party && e.ledger_id == s.party->id) continue;
        const GroupRole role = masters.role_of_ledger(e.ledger_id);
        has_sales = has_sales || role == GroupRole::SalesAccounts;
        has_purchase = has_purchase || role == GroupRole::PurchaseAccounts;
    }
    const std::string& type = v.voucher_type;
    if (type == "Sales") {
        s.flow = SupplyFlow::Outward;
    } else if (type == "Purchase") {
        s.flow = SupplyFlow::Inward;
    } else if (type == "Credit Note" || type == "Debit Note") {
        s.document = type == "Credit Note" ? SupplyDocument::CreditNote : SupplyDocument::DebitNote;
        // A note on a sale moves sales ledgers; one on a purchase moves
        // purchase ledgers. A credit note with neither is a sales return
        // by custom, a debit note a purchase return.
        if (has_sales) s.flow = SupplyFlow::Outward;
        else if (has_purchase) s.flow = SupplyFlow::Inward;
        else s.flow = s.document == SupplyDocument::CreditNote ? SupplyFlow::Outward : SupplyFlow::Inward;
    } else {
        // Any other voucher type leaves with flow None and no rates, so its totals are all zero
        // and build_gstr3b passes over it.
        return s;
    }

    const GroupRole value_role = s.flow == SupplyFlow::Outward ? GroupRole::SalesAccounts : GroupRole::PurchaseAccounts;
    const bool credit_counts = counts_on_credit(s.flow, s.document);
    Money taxable, igst, cgst, sgst, cess;
    for (const auto& e : v.entries) {
        if (s.party && e.ledger_id == s.party->id) continue;
        const Money amount = Money::from_rupees(e.amount);
        // Positive when the leg is on the document's own side. On a sale credit_counts is true, so
        // a credit to sales adds and a debit, such as a discount, subtracts; on a purchase it is
        // the reverse.
        const Money signed_amount = e.is_debit != credit_counts ? amount : -amount;
        const GroupRole role = masters.role_of_ledger(e.ledger_id);
        if (role == value_role) {
            taxable += signed_amount;
        } else if (role == GroupRole::DutiesAndTaxes) {
            const Ledger* l = masters.ledger(e.ledger_id);
            switch (tax_kind(l ? l->name : e.ledger_name.value_or(""))) {
                case TaxKind::Igst: igst += signed_amount; break;
                case TaxKind::Cgst: cgst += signed_amount; break;
                case TaxKind::Sgst: sgst += signed_amount; break;
                case TaxKind::Cess: cess += signed_amount; break;
                case TaxKind::None:
                    // A tax ledger with no single head adds to no total. Its name is kept here
                    // instead, unless the leg is zero and nothing was left out.
                    if (!amount.is_zero()) s.unread_tax_ledgers.push_back(l ? l->name : e.ledger_name.value_or(""));
                    break;
            }
        }
    }
    // Cess stays out of this sum because the rates are compared with IGST, CGST and SGST alone.
    const Money gst = igst + cgst + sgst;

    // The rate of each item line: its own, else its item's; none known
    // leaves it to what the voucher's tax shows.
    const double shown = rate_shown_by(taxable, gst);
    std::vector<double> line_rates;
    for (const auto& line : v.inventory) {
        std::optional<double> r = line.gst_rate;
        if (!r)
            if (auto it = masters.items.find(line.stock_item_id); it != masters.items.end()) r = it->second.gst_rate;
        // A voucher that charged no tax supplied at nil, whatever its items'
        // masters say.
        line_rates.push_back(gst.is_zero() ? 0.0 : r.value_or(shown));
    }

    // Rates in ascending order, each with the item lines' value at it.
    std::map<int64_t, std::pair<double, Money>> by_rate;
    for (std::size_t i = 0; i < v.inventory.size(); ++i) {
        // Keyed by whole hundredths instead of the double itself, so lines at one rate share a
        // slot. The ordered map also gives the ascending order that the rates in the result keep.
        auto& slot = by_rate[rate_key(line_rates[i])];
        slot.first = line_rates[i];
        slot.second += Money::from_rupees(v.inventory[i].amount);
    }
    // A voucher at one rate whose tax is not that rate's (a rate typed over
    // the item's) is read at the rate its tax shows.
    if (by_rate.size() == 1 && !gst.is_zero()) {
        const auto& only = by_rate.begin()->second;
        // For an item at 12 on a voucher with 180.00 tax on 1000.00, 120.00 is expected, the gap
        // is far over two paise, and the voucher is read at 18. With several rates no such single
        // reading exists, so those stay as they are.
        if ((taxable.percent(only.first) - gst).abs() > Money::from_paise(2)) {
            // Copied before the clear, because the reference points into the map being emptied.
            const Money value = only.second;
            by_rate.clear();
            by_rate[rate_key(shown)] = {shown, value};
            // The lines must move to the new rate too: they are matched to their slot by rate key
            // further down, and would otherwise find none.
            for (auto& r : line_rates) r = shown;
        }
    }
    // Without item lines, the whole value goes into one slot at the rate the tax shows.
    if (by_rate.empty()) by_rate[rate_key(shown)] = {shown, taxable};

    std::vector<int64_t> value_weights, first_half, second_half, full;
    for (const auto& [key, slot] : by_rate) {
        value_weights.push_back(slot.second.paise());
    }
    // The ledgers' value is what gets split; the item amounts only set the proportions. With lines
    // of 600.00 at 5 and 400.00 at 18 and sales of 1000.00, the slots get 600.00 and 400.00,
    // expected tax is 30.00 and 72.00, and a CGST of 51.00 divides into 15.00 and 36.00.
    const auto taxable_shares = shares(taxable, value_weights);
    // Shares are matched to slots by position, so each pass over by_rate must step k once per
    // slot, in the map's order.
    std::size_t k = 0;
    for (const auto& [key, slot] : by_rate) {
        const Money expected = taxable_shares[k++].percent(slot.first);
        const auto [a, b] = expected.halves();
        full.push_back(expected.paise());
        first_half.push_back(a.paise());
        second_half.push_back(b.paise());
    }
    // Where no tax is expected (all at nil) the heads follow the values.
    auto weights_or_values = [&](const std::vector<int64_t>& w) {
        for (int64_t x : w)
            if (x != 0) return w;
        return value_weights;
    };
    const auto igst_shares = shares(igst, weights_or_values(full));
    const auto cgst_shares = shares(cgst, weights_or_values(first_half));
    const auto sgst_shares = shares(sgst, weights_or_values(second_half));
    // Cess follows the values, since the GST rate of a slot says nothing about its cess.
    const auto cess_shares = shares(cess, value_weights);
    k = 0;
    for (const auto& [key, slot] : by_rate) {
        RateSupply r;
        r.rate = slot.first;
        r.taxable = taxable_shares[k];
        r.igst = igst_shares[k];
        r.cgst = cgst_shares[k];
        r.sgst = sgst_shares[k];
        r.cess = cess_shares[k];
        s.rates.push_back(r);
        ++k;
    }

    // Each rate's figures shared among its item lines by their values.
    k = 0;
    for (const auto& [key, slot] : by_rate) {
        std::vector<std::size_t> lines;
        std::vector<int64_t> w;
        for (std::size_t i = 0; i < v.inventory.size(); ++i)
            if (rate_key(line_rates[i]) == key) {
                lines.push_back(i);
                w.push_back(Money::from_rupees(v.inventory[i].amount).paise());
            }
        // Happens only for a voucher without item lines, since otherwise each slot comes from at
        // least one line.
        if (lines.empty()) {
            ++k;
            continue;
        }
        const RateSupply& r = s.rates[k++];
        const auto t = shares(r.taxable, w), ig = shares(r.igst, w), cg = shares(r.cgst, w), sg = shares(r.sgst, w),
                   ce = shares(r.cess, w);
        for (std::size_t j = 0; j < lines.size(); ++j) {
            const InventoryEntry& line = v.inventory[lines[j]];
            ItemSupply it;
            it.stock_item_id = line.stock_item_id;
            it.name = line.item_name.value_or("");
            it.quantity = line.quantity;
            it.rate = r.rate;
            it.taxable = t[j];
            it.igst = ig[j];
            it.cgst = cg[j];
            it.sgst = sg[j];
            it.cess = ce[j];
            std::string hsn = line.hsn_sac.value_or("");
            if (auto item = masters.items.find(line.stock_item_id); item != masters.items.end()) {
                if (hsn.empty()) hsn = item->second.hsn_sac.value_or("");
                if (item->second.unit_symbol) it.unit = *item->second.unit_symbol;
                if (auto unit = masters.units.find(item->second.unit_id); unit != masters.units.end()) {
                    // The unit master's symbol takes precedence over the one noted on the item,
                    // which stays only when the unit is not found.
                    it.unit = unit->second.symbol;
                    it.uqc = trim(unit->second.uqc);
                }
            }
            it.hsn = trim(hsn);
            if (it.uqc.empty()) it.uqc = "OTH";
            // Slots are visited by rate, not in voucher order, so each item is put at its line's
            // own index. With a line at 18 before one at 5, index 1 is filled first and index 0
            // after it; the max keeps the list from shrinking.
            s.items.resize(std::max(s.items.size(), lines[j] + 1));
            s.items[lines[j]] = std::move(it);
        }
    }
    return s;
}

namespace {

// The "tax" figure includes cess, unlike the sum that supplies_of uses to find a rate.
JsonValue heads_json(Money taxable, Money igst, Money cgst, Money sgst, Money cess) {
    JsonValue o = JsonValue::object();
    o["taxable"] = taxable.rupees();
    o["igst"] = igst.rupees();
    o["cgst"] = cgst.rupees();
    o["sgst"] = sgst.rupees();
    o["cess"] = cess.rupees();
    o["tax"] = (igst + cgst + sgst + cess).rupees();
    return o;
}

}  // namespace

JsonValue supplies_json(const VoucherSupplies& s) {
    JsonValue out = heads_json(s.taxable(), s.igst(), s.cgst(), s.sgst(), s.cess());
    out["place_of_supply"] = s.place_of_supply;
    // A state code without a known name gives an empty string here, so the key is present either
    // way.
    out["place_of_supply_name"] = std::string(gst_state_name(s.place_of_supply).value_or(""));
    out["intra_state"] = s.intra_state;
    out["invoice_value"] = s.invoice_value.rupees();
    out["party_gstin"] = s.party_gstin;
    JsonValue rates = JsonValue::array();
    for (const auto& r : s.rates) {
        JsonValue o = heads_json(r.taxable, r.igst, r.cgst, r.sgst, r.cess);
        o["rate"] = r.rate;
        rates.push_back(std::move(o));
    }
    out["rates"] = std::move(rates);
    JsonValue items = JsonValue::array();
    for (const auto& i : s.items) {
        JsonValue o = heads_json(i.taxable, i.igst, i.cgst, i.sgst, i.cess);
        o["stock_item_id"] = i.stock_item_id;
        o["name"] = i.name;
        o["hsn"] = i.hsn;
        o["unit"] = i.unit;
        o["uqc"] = i.uqc;
        o["quantity"] = i.quantity;
        o["rate"] = i.rate;
        items.push_back(std::move(o));
    }
    out["items"] = std::move(items);
    return out;
}

// Rounds instead of cutting off, because a product such as 0.29 * 100.0 falls just below 29 in
// binary and would otherwise become 28.
int64_t rate_key(double rate) { return static_cast<int64_t>(std::llround(rate * 100.0)); }

}  // namespace zelvora
