#pragma once
// The figures that several reports share, read on a connection that the
// caller already holds locked: the group roles, every ledger with its
// balance at the start of a period, the period's movements and its balance
// at the end, and every stock item valued at both ends. The composite
// reports (balance sheet, ratios, dashboard) read these once and derive
// everything from them within one hold of the lock.
//
// Balances at a date. The stored openings stand at the start of the
// company's current financial year (a rollover rewrites them), so a
// ledger's balance at the end of a day D on or after that start is its
// opening plus its entries from the start to D. Before it, a balance-sheet
// ledger is its opening less the entries after D up to the start, and an
// income or expense ledger holds the entries of D's own year up to D (the
// rollover closed it at each year end); what those closings moved into the
// reserves is taken out of the reserves again, so the balances of any day
// still add up to the stored openings.
#include <sqlite3.h>

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "models/date.h"
#include "models/financial_year.h"
#include "models/group_role.h"
#include "models/money.h"
#include "db/group_roles.h"
#include "models/result.h"
#include "reports/reports.h"

namespace zelvora::reports_detail {

// The dates a report covers, resolved against the company's year.
struct BookDates {
    bool has_year = false;  // false: no company or no readable year; no voucher counts
    FinancialYear year;     // the company's current year: the stored openings stand at its start
    Date from;              // first day of the period
    Date to;                // last day of the period
    // The start of the year whose profit a balance sheet at `to` shows.
    Date ytd_start;

    Date anchor() const { return year.start; }
    // First day of the financial year (by the company's year boundaries)
    // in which `d` falls.
    Date year_start_of(Date d) const;
    // Days in the period, both ends counted.
    int64_t days() const { return from.days_until(to) + 1; }
};

// The company's year and the period: an absent `from` is the start of the
// year in which `to` falls (the company's current year when both are
// absent), an absent `to` the end of the year in which `from` falls.
Result<BookDates> resolve_dates(sqlite3* db, int64_t company_id, const ReportPeriod& period);
// The same dates with `from` moved to the start of the year of `to`: what a
// balance sheet at `to` counts.
BookDates year_to_date(const BookDates& dates);

struct LedgerBalance {
    int64_t id = 0;  // 0: the reserves line the book adds when no reserves ledger exists
    std::string name;
    std::string group_name;
    GroupRole role = GroupRole::None;
    StatementHead head = StatementHead::None;
    Money stored_opening;  // debit-positive, as stored
    Money opening;         // debit-positive, at the end of the day before `from`
    Money debit;           // the period's debit movements
    Money credit;          // the period's credit movements
    Money closing;         // debit-positive, at the end of `to`
};

struct LedgerBook {
    BookDates dates;
    GroupRoles roles;
    // Trial-balance order: group nature, group name, ledger name.
    std::vector<LedgerBalance> ledgers;
    // Debit-positive sum of the stored openings.
    Money stored_openings;
    // The first opening balance or side that could not be read (such a
    // ledger counts with no opening). The statements that list openings
    // (trial balance, balance sheet, ratios) fail with it; the profit and
    // loss account and the cash movements never read other ledgers'
    // openings, so one bad value there must not take them down.
    std::optional<Error> unreadable_opening;

    Money total(StatementHead head, Money LedgerBalance::*field) const;
};

// What the sales and the purchase ledgers took in each month of the
// period, debit-positive, and how many vouchers moved them, gathered in
// the same pass as the ledgers' sums. Side 0: sales, 1: purchases.
struct MonthlyMovements {
    std::array<std::string, 12> keys;  // "YYYY-MM" of each month counted, set by the caller
    std::array<std::array<int64_t, 12>, 2> vouchers{};
    std::array<std::array<Money, 12>, 2> sums{};
};

// Two statements: the groups with the ledgers, and the entries of the
// dates that the balances need, summed per ledger. With `keep`, only the
// ledgers of the roles it keeps (and no reserves line: the book is then
// partial). With `monthly`, the period's monthly sales and purchases too.
Result<LedgerBook> read_ledger_book(sqlite3* db, int64_t company_id, const BookDates& dates,
                                    const std::function<bool(GroupRole)>& keep = {},
                                    MonthlyMovements* monthly = nullptr);

struct ItemValuation {
    std::string name;
    std::string hsn_sac;
    std::optional<std::string> unit;  // none when the unit row is missing
    double opening_qty = 0.0;         // on hand at the end of the day before `from`
    double inward_qty = 0.0;          // the period's receipts
    double outward_qty = 0.0;         // the period's issues
    double closing_qty = 0.0;         // on hand at the end of `to`
    Money opening_value;              // at the end of the day before `from`
    Money closing_value;              // at the end of `to`
    Money year_opening_value;         // at the start of the year of `to`
};

// Every stock item of the company by name, valued at the weighted-average
// cost of its opening and the receipts of its year up to each date, in one
// statement.
Result<std::vector<ItemValuation>> read_item_valuations(sqlite3* db, int64_t company_id, const BookDates& dates);

// JSON array text of ids, bound as one parameter of a fixed statement.
std::string id_list(const std::vector<int64_t>& ids);

}  // namespace zelvora::reports_detail
