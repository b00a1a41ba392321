#pragma once
// Read-only reports over one company's books. Every operation takes the
// shared Database handle and a company id, takes the connection lock for its
// whole run (one consistent view of the books, also for the statements built
// from other statements) and builds a fresh record owned by the caller.
// None of them may be called while the caller holds the connection lock.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "models/report_records.h"
#include "models/result.h"

namespace zelvora {

class Database;

// A range of voucher dates (YYYY-MM-DD), both ends included; an absent end
// is open.
struct ReportPeriod {
    std::optional<std::string> from;
    std::optional<std::string> to;
    bool empty() const { return !from && !to; }
};

class Reports {
public:
    // ---- Financial statements ----
    static Result<TrialBalanceReport> get_trial_balance(Database& db, int64_t company_id);
    // The trial balance of the vouchers dated within `period`.
    static Result<TrialBalanceReport> get_trial_balance(Database& db, int64_t company_id,
                                                        const ReportPeriod& period);
    static Result<PnLReport> get_pnl(Database& db, int64_t company_id);
    static Result<BalanceSheetReport> get_balance_sheet(Database& db, int64_t company_id);
    static Result<RatioAnalysisReport> get_ratio_analysis(Database& db, int64_t company_id);
    // Never fails: a query that cannot be run counts as 0.
    static CashFlowReport get_cash_flow(Database& db, int64_t company_id);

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
    static Result<std::vector<StockSummaryRow>> get_stock_summary(Database& db, int64_t company_id);

    // ---- Open bills ----
    static Result<OutstandingReport> get_outstandings(Database& db, int64_t company_id);
    static Result<AgeingAnalysisReport> get_ageing_analysis(Database& db, int64_t company_id);

    // ---- Dashboard ----
    // Never fails: a part that cannot be computed is reported as zeros or
    // empty lists.
    static DashboardReport get_dashboard(Database& db, int64_t company_id);
    // The dashboard of a period: its balances stand at the period's end (the
    // year's vouchers up to `to`), its trends, cash movements and trading
    // figures are those of the vouchers within the period, and the trend
    // months are those of the financial year in which the period begins.
    // Views that cannot be made fail the call.
    static Result<DashboardReport> get_dashboard(Database& db, int64_t company_id, const ReportPeriod& period);
};

}  // namespace zelvora
