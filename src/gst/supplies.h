#pragma once
// The one tax rule of the GST documents: what a voucher supplies, per GST
// rate, and where. GSTR-1, GSTR-3B, the e-way bill and the printed invoice
// all read a voucher through `supplies_of`, so no two of them can disagree
// on a taxable value, a tax head or a place of supply.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "models/group_role.h"
#include "models/json.h"
#include "models/masters.h"
#include "models/money.h"
#include "models/result.h"
#include "models/voucher.h"

namespace zelvora {

class Database;

// The masters a voucher's supplies are read against.
struct GstMasters {
    Company company;
    std::unordered_map<int64_t, Ledger> ledgers;
    GroupRoles roles;
    std::unordered_map<int64_t, StockItem> items;
    std::unordered_map<int64_t, Unit> units;

    static Result<GstMasters> read(Database& db, int64_t company_id);
    static GstMasters from(Company company, const std::vector<AccountGroup>& groups,
                           const std::vector<Ledger>& ledgers, const std::vector<StockItem>& items,
                           const std::vector<Unit>& units);

    const Ledger* ledger(int64_t id) const;
    GroupRole role_of_ledger(int64_t id) const;
};

// The head a tax ledger stands for. One classifier for every document: a
// ledger whose name names two heads ("CGST IGST") is no head at all, rather
// than one head here and another there.
enum class TaxKind { None, Igst, Cgst, Sgst, Cess };
TaxKind tax_kind(std::string_view ledger_name);

enum class SupplyFlow { None, Outward, Inward };
enum class SupplyDocument { Invoice, CreditNote, DebitNote };

// One GST rate's share of a voucher. Figures are positive in the
// document's own sense: a credit note's taxable value is what it takes back.
struct RateSupply {
    double rate = 0.0;
    Money taxable, igst, cgst, sgst, cess;
    Money tax() const { return igst + cgst + sgst + cess; }
};

// One item line's share of its rate, for the HSN summary and the documents.
struct ItemSupply {
    int64_t stock_item_id = 0;
    std::string name;
    std::string hsn;  // empty: the item has none
    std::string unit;
    std::string uqc;
    double quantity = 0.0;
    double rate = 0.0;
    Money taxable, igst, cgst, sgst, cess;
};

struct VoucherSupplies {
    SupplyFlow flow = SupplyFlow::None;
    SupplyDocument document = SupplyDocument::Invoice;
    std::string place_of_supply;  // a state code
    bool intra_state = true;
    const Ledger* party = nullptr;
    std::string party_gstin;  // trimmed; empty when unregistered
    std::vector<RateSupply> rates;  // ascending rate
    std::vector<ItemSupply> items;  // the voucher's item lines in order
    Money invoice_value;
    // Duties & Taxes ledgers among the legs that name no single head.
    std::vector<std::string> unread_tax_ledgers;

    bool registered_party() const { return party_gstin.size() == 15; }
    Money taxable() const;
    Money igst() const;
    Money cgst() const;
    Money sgst() const;
    Money cess() const;
    Money tax() const { return igst() + cgst() + sgst() + cess(); }
};

// The place of supply of a voucher: its own, else the state of the party's
// GSTIN, else the party's state code, else the company's.
std::string place_of_supply(const Voucher& v, const Ledger* party, const Company& company);

VoucherSupplies supplies_of(const Voucher& v, const GstMasters& masters);

// A rate as a whole number of hundredths, so that 0.1, 0.25 and 7.5 stay
// apart and two readings of one rate compare equal.
int64_t rate_key(double rate);

// The supplies as the page and the documents read them.
JsonValue supplies_json(const VoucherSupplies& s);

}  // namespace zelvora
