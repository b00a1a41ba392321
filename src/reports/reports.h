#pragma once
// Read-only reports over one company's books. Every operation takes the
// shared Database handle and a company id, takes the connection lock for its
// whole run (one consistent view of the books, also for the statements built
// from other statements) and builds a fresh record owned by the caller.
// None of them may be called while the caller holds the connection lock.
//
// A report of "the year" covers the company's financial year, both ends
// included. With a period, balances stand as they were at its ends: each
// ledger opens with its balance at the end of the day before `from`,
// whatever year that falls in, moves by the period's entries and closes
// with its balance at the end of `to`.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "models/date.h"
#include "models/report_records.h"
#include "models/result.h"

namespace zelvora {

class Database;

// A range of days, both ends included. An absent `from` is the start of the
// financial year in which `to` falls; an absent `to` the end of the year in
// which `from` falls; neither is the company's current year. (The day book
// alone reads an absent end as open.)
struct ReportPeriod {
    std::optional<Date> from;
    std::optional<Date> to;
    bool empty() const { return !from && !to; }
};

class Reports {
public:
    // ---- Financial statements ----
    static Result<TrialBalanceReport> get_trial_balance(Database& db, int64_t company_id,
                                                        const ReportPeriod& period = {});
    static Result<PnLReport> get_pnl(Database& db, int64_t company_id, const ReportPeriod& period = {});
    // At the period's last day, with the profit of its year up to that day.
    static Result<BalanceSheetReport> get_balance_sheet(Database& db, int64_t company_id,
                                                        const ReportPeriod& period = {});
    static Result<RatioAnalysisReport> get_ratio_analysis(Database& db, int64_t company_id,
                                                          const ReportPeriod& period = {});
    // Never fails: a read that cannot be run counts as 0.
    static CashFlowReport get_cash_flow(Database& db, int64_t company_id, const ReportPeriod& period = {});

    // ---- Listings ----
    // Newest first; with a date only that day's vouchers. A negative limit
    // means no limit, a negative offset counts as 0.
    static Result<std::vector<DayBookItem>> get_day_book(Database& db, int64_t company_id,
                                                         const std::optional<std::string>& date = std::nullopt,
                                                         std::optional<int64_t> limit = std::nullopt,
                                                         std::optional<int64_t> offset = std::nullopt);
    static Result<int64_t> get_day_book_count(Database& db, int64_t company_id,
                                              const std::optional<std::string>& date = std::nullopt);
    // The day book of the vouchers dated within `period`, as above.
    static Result<std::vector<DayBookItem>> get_day_book(Database& db, int64_t company_id,
                                                         const ReportPeriod& period,
                                                         const std::optional<std::string>& date,
                                                         std::optional<int64_t> limit,
                                                         std::optional<int64_t> offset);
    static Result<int64_t> get_day_book_count(Database& db, int64_t company_id, const ReportPeriod& period,
                                              const std::optional<std::string>& date);
    static Result<std::vector<AuditTrailRecord>> get_audit_trail(Database& db, int64_t company_id,
                                                                 int64_t limit);
    static Result<std::vector<StockSummaryRow>> get_stock_summary(Database& db, int64_t company_id,
                                                                  const ReportPeriod& period = {});

    // ---- Open bills ----
    // The parties' open bills at the end of the period's last day.
    static Result<OutstandingReport> get_outstandings(Database& db, int64_t company_id,
                                                      const ReportPeriod& period = {});
    // Ages in civil days up to `as_of` (the caller's today).
    static Result<AgeingAnalysisReport> get_ageing_analysis(Database& db, int64_t company_id, Date as_of,
                                                            const ReportPeriod& period = {});
    // As above, aged to the machine's local date.
    static Result<AgeingAnalysisReport> get_ageing_analysis(Database& db, int64_t company_id);

    // ---- Dashboard ----
    // Never fails: a part that cannot be computed is reported as zeros or
    // empty lists. Ratios count the days of the year up to the machine's
    // local date.
    static DashboardReport get_dashboard(Database& db, int64_t company_id);
    // The dashboard of a period: balances at its last day, trends, cash
    // movements and trading figures of the period; `today` bounds the days
    // the ratios count.
    static Result<DashboardReport> get_dashboard(Database& db, int64_t company_id, const ReportPeriod& period,
                                                 Date today);
};

}  // namespace zelvora
