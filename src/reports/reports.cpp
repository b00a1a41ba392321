/*
 * Runs the report queries on a read connection and hands the caller finished records. The
 * financial statements, stock summary, open bills and dashboard go through in_snapshot, while the
 * day book and audit trail, one statement per call, use the connection directly. Ageing is worked
 * out in memory from the open bills. The shorter overloads fill in an empty period or the local
 * date and forward to the longer ones. Errors pass to the caller, except where the return type has
 * no room for one and a default record stands in.
 */
#include "reports/reports.h"

#include "db/database.h"
#include "db/sqlite.h"
#include "reports/statements.h"

namespace zelvora {

namespace {

// Runs one report on a read connection, inside one read transaction: every
// statement of it sees the same committed state of the file, whatever is
// written meanwhile.
template <class F>
auto in_snapshot(Database& db, F&& f) {
    return db.with_read_connection([&](sqlite3* conn) {
        // With DEFERRED, SQLite takes its read view at the first SELECT, not at BEGIN, so the
        // state seen is that of the report's first read.
        auto snapshot = sqlite::Transaction::begin(conn, "BEGIN DEFERRED");
        return f(conn);
    });
}

}  // namespace

// Capturing by reference holds here and below because the lambda has already run when in_snapshot
// returns its result.
Result<TrialBalanceReport> Reports::get_trial_balance(Database& db, int64_t company_id, const ReportPeriod& period) {
    return in_snapshot(db, [&](sqlite3* c) { return reports_detail::trial_balance(c, company_id, period); });
}

Result<PnLReport> Reports::get_pnl(Database& db, int64_t company_id, const ReportPeriod& period) {
    return in_snapshot(db, [&](sqlite3* c) { return reports_detail::pnl(c, company_id, period); });
}

Result<BalanceSheetReport> Reports::get_balance_sheet(Database& db, int64_t company_id, const ReportPeriod& period) {
    return in_snapshot(db, [&](sqlite3* c) { return reports_detail::balance_sheet(c, company_id, period); });
}

Result<RatioAnalysisReport> Reports::get_ratio_analysis(Database& db, int64_t company_id,
                                                        const ReportPeriod& period) {
    return in_snapshot(db, [&](sqlite3* c) { return reports_detail::ratio_analysis(c, company_id, period); });
}

CashFlowReport Reports::get_cash_flow(Database& db, int64_t company_id, const ReportPeriod& period) {
    return in_snapshot(db, [&](sqlite3* c) {
        auto r = reports_detail::cash_flow(c, company_id, period);
        // This return type carries no error, so a failure turns into a default-constructed report
        // here.
        return r ? *r : CashFlowReport{};
    });
}

Result<std::vector<DayBookItem>> Reports::get_day_book(Database& db, int64_t company_id,
                                                       const ReportPeriod& period,
                                                       const std::optional<std::string>& date,
                                                       std::optional<int64_t> limit,
                                                       std::optional<int64_t> offset) {
    return db.with_read_connection([&](sqlite3* c) {
        // An absent limit means the first 100 vouchers, not all of them. A negative limit passes
        // through and lifts the cap.
        return reports_detail::day_book(c, company_id, period, date, limit.value_or(100), offset.value_or(0));
    });
}

// Counts regardless of any page size. It is a separate read from get_day_book, so a voucher saved
// between the two calls can make them differ.
Result<int64_t> Reports::get_day_book_count(Database& db, int64_t company_id, const ReportPeriod& period,
                                            const std::optional<std::string>& date) {
    return db.with_read_connection([&](sqlite3* c) { return reports_detail::day_book_count(c, company_id, period, date); });
}

Result<std::vector<DayBookItem>> Reports::get_day_book(Database& db, int64_t company_id,
                                                       const std::optional<std::string>& date,
                                                       std::optional<int64_t> limit,
                                                       std::optional<int64_t> offset) {
    // The explicit ReportPeriod selects the longer overload. Being empty it adds no date bounds,
    // so without a date every voucher of the company qualifies.
    return get_day_book(db, company_id, ReportPeriod{}, date, limit, offset);
}

Result<int64_t> Reports::get_day_book_count(Database& db, int64_t company_id,
                                            const std::optional<std::string>& date) {
    return get_day_book_count(db, company_id, ReportPeriod{}, date);
}

Result<std::vector<AuditTrailRecord>> Reports::get_audit_trail(Database& db, int64_t company_id,
                                                               int64_t limit) {
    return db.with_read_connection([&](sqlite3* c) { return reports_detail::audit_trail(c, company_id, limit); });
}

// The dates are resolved and the valuations read in separate steps, so both need the one snapshot.
Result<std::vector<StockSummaryRow>> Reports::get_stock_summary(Database& db, int64_t company_id,
                                                                const ReportPeriod& period) {
    return in_snapshot(db, [&](sqlite3* c) { return reports_detail::stock_summary(c, company_id, period); });
}

// Roles, ledgers and entries come from separate statements, and entries are looked up by the
// parties found earlier. The snapshot keeps those lists in step.
Result<OutstandingReport> Reports::get_outstandings(Database& db, int64_t company_id, const ReportPeriod& period) {
    return in_snapshot(db, [&](sqlite3* c) { return reports_detail::outstandings(c, company_id, period); });
}

Result<AgeingAnalysisReport> Reports::get_ageing_analysis(Database& db, int64_t company_id, Date as_of,
                                                          const ReportPeriod& period) {
    // The connection is done with once this returns; the ageing needs only the report. `as_of`
    // sets ages and filters nothing: a bill of 2026-04-01 aged to 2026-05-02 is 31 days old and
    // falls in "31-60 Days", and one dated after `as_of` counts as 0 days.
    auto report = get_outstandings(db, company_id, period);
    if (!report) return report.take_error();
    return reports_detail::ageing_of(*report, as_of);
}

Result<AgeingAnalysisReport> Reports::get_ageing_analysis(Database& db, int64_t company_id) {
    return get_ageing_analysis(db, company_id, LocalClock().today());
}

Result<DashboardReport> Reports::get_dashboard(Database& db, int64_t company_id, const ReportPeriod& period,
                                               Date today) {
    return in_snapshot(db, [&](sqlite3* c) { return reports_detail::dashboard(c, company_id, period, today); });
}

DashboardReport Reports::get_dashboard(Database& db, int64_t company_id) {
    auto d = get_dashboard(db, company_id, ReportPeriod{}, LocalClock().today());
    // An error that reaches this point replaces the whole dashboard, not just one part of it.
    return d ? *d : DashboardReport{};
}

}  // namespace zelvora
