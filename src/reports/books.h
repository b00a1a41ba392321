#pragma once
// The figures that several reports share, read on a connection that the
// caller already holds locked: the group tree with the heading each group
// falls under, every ledger with its opening and the year's movements, and
// the weighted-average valuation of every stock item. The composite reports
// (balance sheet, ratios, dashboard) read these once and derive everything
// from them within one hold of the lock.
#include <sqlite3.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "models/result.h"

namespace zelvora::reports_detail {

// Where a group's ledgers are reported. Every group inherits the heading of
// its nearest ancestor (itself included) whose name is one of the seeded
// names that the statements recognise, at any depth; a group whose chain
// reaches no such name reports nowhere.
enum class Head {
    None,
    Capital,
    Loans,
    CurrentLiabilities,
    FixedAssets,
    Investments,
    CurrentAssets,
    EitherSide,  // "Branch / Suspense": liability when in credit, else asset
    Stock,
    Sales,
    Purchases,
    DirectExpenses,
    DirectIncomes,
    IndirectExpenses,
    IndirectIncomes,
};

struct Heading {
    Head head = Head::None;
    bool cash_or_bank = false;  // under "Cash-in-Hand" or "Bank Accounts"
    bool bank_overdraft = false;  // under "Bank OD A/c"
};

// The heading of a recognised group name, or none for any other name.
std::optional<Heading> recognise_group(std::string_view name);

class GroupTree {
public:
    void add(int64_t id, std::string name, std::optional<int64_t> parent);
    // Follows the parent chain from `group_id` (a loop in the chain ends
    // the walk). A group missing from the tree is judged by `own_name`.
    Heading heading_of(int64_t group_id, std::string_view own_name = {}) const;
    // Ids of every group in the tree whose heading satisfies `pred`.
    template <class Pred>
    std::vector<int64_t> groups_where(Pred pred) const {
        std::vector<int64_t> ids;
        for (const auto& [id, node] : nodes_)
            if (pred(heading_of(id))) ids.push_back(id);
        return ids;
    }

private:
    struct Node {
        std::string name;
        std::optional<int64_t> parent;
    };
    std::unordered_map<int64_t, Node> nodes_;
};

Result<GroupTree> read_group_tree(sqlite3* db, int64_t company_id);

struct LedgerBalance {
    int64_t id = 0;
    std::string name;
    std::string group_name;
    double opening = 0.0;
    bool opening_debit = true;
    double year_debit = 0.0;   // debit movements in the financial year
    double year_credit = 0.0;  // credit movements in the financial year
    Heading heading;

    double total_debit() const { return (opening_debit ? opening : 0.0) + year_debit; }
    double total_credit() const { return (opening_debit ? 0.0 : opening) + year_credit; }
    // Debit-positive closing balance.
    double balance() const { return total_debit() - total_credit(); }
};

struct LedgerBook {
    GroupTree groups;
    // Trial-balance order: group nature, group name, ledger name.
    std::vector<LedgerBalance> ledgers;
    double debit_openings = 0.0;
    double credit_openings = 0.0;
    // The first opening balance or side that could not be read (such a
    // ledger counts with no opening). The statements that list openings
    // (trial balance, balance sheet, ratios) fail with it; the profit and
    // loss account and the cash movements never read other ledgers'
    // openings, so one bad value there must not take them down.
    std::optional<Error> unreadable_opening;
};

// Three statements: the group tree, the ledgers, the year's movements
// grouped by ledger.
Result<LedgerBook> read_ledger_book(sqlite3* db, int64_t company_id);

struct ItemValuation {
    std::string name;
    std::string hsn_sac;
    std::optional<std::string> unit;  // none when the unit row is missing
    double opening_qty = 0.0;
    double opening_rate = 0.0;
    double opening_val = 0.0;
    double inward_qty = 0.0;
    double inward_amount = 0.0;
    double outward_qty = 0.0;

    double rate() const;
    double closing_qty() const;
    double value() const { return closing_qty() * rate(); }
};

// Weighted-average cost of an item's opening stock and the year's receipts.

// Every stock item of the company by name, with the year's inward and
// outward sums, in one statement.
Result<std::vector<ItemValuation>> read_item_valuations(sqlite3* db, int64_t company_id);

// Debit-positive openings of the ledgers in `group_ids` plus every entry on
// them of any date.
Result<double> read_ledger_group_total(sqlite3* db, int64_t company_id,
                                       const std::vector<int64_t>& group_ids);

// The year's debit and credit movements on the ledgers of `group_ids`.
struct Movement {
    double debit = 0.0;
    double credit = 0.0;
};
Result<Movement> read_year_movement(sqlite3* db, int64_t company_id,
                                    const std::vector<int64_t>& group_ids);
// Debit-positive openings of the ledgers of `group_ids`.
Result<double> read_signed_openings(sqlite3* db, int64_t company_id,
                                    const std::vector<int64_t>& group_ids);

// JSON array text of ids, bound as one parameter of a fixed statement.
std::string id_list(const std::vector<int64_t>& ids);

// Money in whole paise, for exact sums and comparisons of rounded figures.
int64_t to_paise(double rounded);
// round2 without a negative zero.
double money(double value);

}  // namespace zelvora::reports_detail
