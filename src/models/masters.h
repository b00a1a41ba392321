#pragma once
// Company and master records: plain values whose fields follow the table
// columns (without created_at). Declared order matters: it is the order of
// the members in the JSON form and of the columns in the row reads.
#include <cstdint>
#include <optional>
#include <string>

namespace zelvora {

struct Company {
    int64_t id = 0;
    std::string name;
    std::string financial_year_from;
    std::string books_from;
    std::string state;
    std::string state_code;
    std::string pincode;
    std::string gstin;
    std::string pan;
    std::string currency_symbol;
    std::string phone;
    std::string email;
};

struct AccountGroup {
    int64_t id = 0;
    int64_t company_id = 0;
    std::string name;
    std::optional<int64_t> parent_id;
    std::string nature;
    bool is_primary = false;
};

struct Unit {
    int64_t id = 0;
    int64_t company_id = 0;
    std::string symbol;
    std::string formal_name;
    std::string uqc;
    int32_t decimal_places = 0;
};

struct Ledger {
    int64_t id = 0;
    int64_t company_id = 0;
    std::string name;
    int64_t group_id = 0;
    std::optional<std::string> group_name;  // filled by reads only
    double opening_balance = 0.0;
    bool is_debit = false;
    std::optional<std::string> address;
    std::optional<std::string> state;
    std::optional<std::string> state_code;
    std::optional<std::string> pincode;
    std::optional<std::string> pan;
    std::optional<std::string> gstin;
    std::string registration_type;
    std::optional<std::string> bank_name;
    std::optional<std::string> account_no;
    std::optional<std::string> ifsc_code;
    int32_t credit_period_days = 0;
    double credit_limit = 0.0;
};

struct StockItem {
    int64_t id = 0;
    int64_t company_id = 0;
    std::string name;
    std::optional<int64_t> stock_group_id;
    int64_t unit_id = 0;
    std::optional<std::string> unit_symbol;  // filled by reads only
    std::optional<std::string> hsn_sac;
    std::string taxability;
    double gst_rate = 0.0;
    double opening_qty = 0.0;
    double opening_rate = 0.0;
    double opening_val = 0.0;
};

struct Godown {
    std::optional<int64_t> id;
    int64_t company_id = 0;
    std::string name;
    std::optional<std::string> address;
};

struct CostCentre {
    std::optional<int64_t> id;
    int64_t company_id = 0;
    std::string name;
    std::string category;
};

}  // namespace zelvora
