#pragma once
// A few ledgers' closing balances and stock items' closing quantities, read
// on their own: what the voucher dialog needs to warn before a cash or bank
// ledger or an item's stock goes below zero, without building the whole
// trial balance or stock summary. The figures are those the trial balance
// and the stock summary show for the same ledger or item (the opening plus
// the current financial year's movements).
#include <cstdint>
#include <string>
#include <vector>

#include "db/database.h"
#include "models/money.h"
#include "models/result.h"

namespace zelvora {

struct LedgerCurrentBalance {
    int64_t ledger_id = 0;
    std::string name;
    Money balance;  // debit positive, credit negative
};

struct ItemCurrentStock {
    int64_t stock_item_id = 0;
    std::string name;
    double closing_qty = 0;  // never below zero, as in the stock summary
};

struct CurrentBalances {
    std::vector<LedgerCurrentBalance> ledgers;
    std::vector<ItemCurrentStock> items;
};

// Fails naming the first id that is not one of the company's ledgers or
// items, so that no other company's figure is ever read out.
Result<CurrentBalances> read_current_balances(Database& db, int64_t company_id,
                                              const std::vector<int64_t>& ledger_ids,
                                              const std::vector<int64_t>& item_ids);

}  // namespace zelvora
