#pragma once
// Which vouchers are accounting. Sales orders, purchase orders and memoranda
// are kept and listed, but they are promises and notes, not transactions:
// no ledger balance, stock figure, report, trend or return may count them.
// Every reader that sums vouchers asks this one predicate (or puts its SQL
// form in its WHERE clause), so the list cannot drift between readers.
#include <string_view>

namespace zelvora {

inline bool is_accounting_voucher_type(std::string_view type) {
    return type != "Sales Order" && type != "Purchase Order" && type != "Memorandum";
}

// The same test as an SQL condition on a voucher-type column named `v.voucher_type`
// (kAccountingVoucherSql) or `voucher_type` (kAccountingVoucherSqlBare).
#define ZELVORA_NON_ACCOUNTING_TYPES "('Sales Order', 'Purchase Order', 'Memorandum')"
inline constexpr const char* kAccountingVoucherSql = "v.voucher_type NOT IN " ZELVORA_NON_ACCOUNTING_TYPES;
inline constexpr const char* kAccountingVoucherSqlBare = "voucher_type NOT IN " ZELVORA_NON_ACCOUNTING_TYPES;

}  // namespace zelvora
