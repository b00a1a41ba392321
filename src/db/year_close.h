#pragma once
// The figures that close a period of a company's books into the next one:
// each ledger's balance over the period, each stock item's closing quantity
// and weighted-average rate, and the period's result, counted exactly as
// the profit and loss account counts it. Shared by the year rollover (which
// rewrites the company's own openings) and the company split (which writes
// them into a new company).
#include <sqlite3.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "models/date.h"
#include "models/group_role.h"
#include "models/money.h"
#include "models/result.h"

namespace zelvora::db_detail {

// The ledger the year's result is carried into.
bool is_reserves_name(const std::string& name);

struct LedgerYear {
    int64_t id = 0;
    std::string name;
    GroupRole role = GroupRole::None;
    Money balance;  // debit-positive: opening and the period's movements
    bool is_stock() const { return role == GroupRole::StockInHand; }
    bool closes_into_profit() const { return is_profit_and_loss_role(role); }
};

struct ItemYear {
    int64_t id = 0;
    std::string name;
    double qty = 0.0;
    double rate = 0.0;  // unrounded
    Money value;        // the closing value, as the statements count it
};

struct YearClose {
    std::vector<LedgerYear> ledgers;  // by id
    std::vector<ItemYear> items;      // by id
    // The profit and loss account's net profit: every income and expense
    // balance (openings too), plus the closing stock, less the opening stock
    // (what the stock ledgers carry, else the items' opening values).
    Money net_profit;
    Money closing_stock;
    std::optional<size_t> stock_ledger;  // first stock ledger (index into ledgers)
    std::optional<size_t> reserves;      // first reserves ledger

    // The debit-positive closing a balance-sheet ledger other than the
    // reserves carries: the stock ledger carries the items' closing value,
    // the other stock ledgers nothing, income and expense ledgers nothing.
    Money carried_closing(const LedgerYear& ledger) const;
};

// The period from `from` to `last`, both included.
Result<YearClose> read_year_close(sqlite3* db, int64_t company_id, Date from, Date last);

}  // namespace zelvora::db_detail
