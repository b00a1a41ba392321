#pragma once
// The figures that close a period of a company's books into the next one:
// each ledger's balance over the period, each stock item's closing quantity
// and weighted-average rate, and the period's result. Shared by the year
// rollover (which rewrites the company's own openings) and the company
// split (which writes them into a new company).
#include <sqlite3.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "models/result.h"

namespace zelvora::db_detail {

bool is_reserves_name(const std::string& name);

struct LedgerYear {
    int64_t id = 0;
    std::string name;
    std::string group_name;
    std::string nature;
    double balance = 0.0;  // debit-positive: opening and the period's movements
    bool is_debit = true;  // side of the stored opening
    bool is_stock = false;
};

struct ItemYear {
    int64_t id = 0;
    std::string name;
    double qty = 0.0;
    double rate = 0.0;  // unrounded
};

struct YearClose {
    std::vector<LedgerYear> ledgers;  // by id
    std::vector<ItemYear> items;      // by id
    // Every income and expense balance, openings too, with the change in
    // stock value when stock is kept in the books.
    double net_profit = 0.0;
    double closing_stock = 0.0;
    std::optional<size_t> stock_ledger;  // first stock ledger (index into ledgers)
    std::optional<size_t> reserves;      // first reserves ledger

    // The debit-positive closing a balance-sheet ledger other than the
    // reserves carries: the stock ledger carries the items' closing value,
    // the other stock ledgers nothing.
    double carried_closing(const LedgerYear& ledger) const;
};

// The period from `from` up to (not including) `to`.
Result<YearClose> read_year_close(sqlite3* db, int64_t company_id, const std::string& from, const std::string& to);

}  // namespace zelvora::db_detail
