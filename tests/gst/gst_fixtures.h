/*
 * Builds companies, ledgers and vouchers in memory, ready to hand to GstEngine. leg() and line()
 * make the parts of a voucher: legs go in through voucher(), while lines are assigned to its
 * inventory afterwards. A party is linked by id, so the same number goes to party_ledger(), to
 * voucher() and to the party's leg().
 */
#pragma once
// Small record builders for the GST tests: vouchers as the window read
// returns them (ledger names filled in), without a database.
#include <optional>
#include <string>
#include <vector>

#include "gst/gst_engine.h"

namespace zelvora::testing {

inline Company gst_company(std::string state_code = "27", std::string gstin = "27AAACZ1234A1Z9") {
    Company c;
    c.id = 1;
    c.name = "Zelvora Test Traders";
    c.state_code = std::move(state_code);
    c.gstin = std::move(gstin);
    return c;
}

inline VoucherEntry leg(int64_t ledger_id, std::optional<std::string> name, double amount, bool is_debit) {
    VoucherEntry e;
    e.ledger_id = ledger_id;
    e.ledger_name = std::move(name);
    e.amount = amount;
    e.is_debit = is_debit;
    e.bill_ref_type = "New Ref";
    return e;
}

inline InventoryEntry line(std::optional<std::string> item, std::optional<std::string> hsn, double qty,
                           double amount, std::optional<double> gst_rate) {
    InventoryEntry l;
    l.stock_item_id = 1;
    l.item_name = std::move(item);
    l.hsn_sac = std::move(hsn);
    l.quantity = qty;
    // A zero quantity gives a rate of 0 instead of a division by zero; 3 units for 333.33 give
    // 111.11.
    l.rate = qty != 0.0 ? amount / qty : 0.0;
    l.amount = amount;
    l.gst_rate = gst_rate;
    return l;
}

inline Voucher voucher(std::string type, std::string number, std::string date, double total,
                       std::vector<VoucherEntry> entries = {}, std::optional<std::string> pos = std::nullopt,
                       std::optional<int64_t> party = std::nullopt) {
    // One counter serves the whole test program, so an id depends on which tests ran earlier and
    // should not be expected as a fixed number. Copying a Voucher copies its id too.
    static int64_t next_id = 1;
    Voucher v;
    v.id = next_id++;
    v.company_id = 1;
    v.voucher_type = std::move(type);
    v.voucher_number = std::move(number);
    v.date = std::move(date);
    v.total_amount = total;
    v.entries = std::move(entries);
    v.place_of_supply = std::move(pos);
    v.party_ledger_id = party;
    v.is_invoice = true;
    return v;
}

inline Ledger party_ledger(int64_t id, std::string name, std::optional<std::string> gstin,
                           std::optional<std::string> state_code) {
    Ledger l;
    l.id = id;
    l.company_id = 1;
    l.name = std::move(name);
    l.gstin = std::move(gstin);
    l.state_code = std::move(state_code);
    l.registration_type = "Regular";
    return l;
}

}  // namespace zelvora::testing
