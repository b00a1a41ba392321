#pragma once
// A voucher owns its ledger lines and item lines by value. The *_name fields,
// an item line's hsn_sac and gst_rate are looked up from the masters when a
// voucher is read back and are never stored with it.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace zelvora {

struct VoucherEntry {
    std::optional<int64_t> id;
    int64_t ledger_id = 0;
    std::optional<std::string> ledger_name;
    double amount = 0.0;
    bool is_debit = false;
    std::string bill_ref_type;
    std::optional<std::string> bill_ref_no;
    std::optional<std::string> bank_date;
    std::optional<int64_t> cost_centre_id;
    std::optional<std::string> cost_centre_name;
};

struct InventoryEntry {
    std::optional<int64_t> id;
    int64_t stock_item_id = 0;
    std::optional<std::string> item_name;
    std::optional<std::string> hsn_sac;
    double quantity = 0.0;
    double rate = 0.0;
    double amount = 0.0;
    double discount_pct = 0.0;
    std::optional<double> gst_rate;
    std::optional<int64_t> godown_id;
    std::optional<std::string> godown_name;
    std::optional<std::string> batch_no;
    std::optional<std::string> mfg_date;
    std::optional<std::string> expiry_date;
};

struct Voucher {
    std::optional<int64_t> id;
    int64_t company_id = 0;
    std::string voucher_type;
    std::string voucher_number;
    std::string date;
    std::optional<int64_t> party_ledger_id;
    std::optional<std::string> party_ledger_name;
    std::optional<std::string> narration;
    std::optional<std::string> place_of_supply;
    bool is_invoice = false;
    double total_amount = 0.0;
    std::vector<VoucherEntry> entries;
    std::vector<InventoryEntry> inventory;
};

}  // namespace zelvora
