#include "reports/reports.h"

#include "db/database.h"
#include "db/sqlite.h"
#include "reports/period.h"
#include "reports/statements.h"

namespace zelvora {

namespace {

// Runs one report on a read connection, inside one read transaction: every
// statement of it sees the same committed state of the file, whatever is
// written meanwhile.
template <class F>
auto in_snapshot(Database& db, F&& f) {
    return db.with_read_connection([&](sqlite3* conn) {
        auto snapshot = sqlite::Transaction::begin(conn, "BEGIN DEFERRED");
        return f(conn);
    });
}

// `report` run on the vouchers of `period`; the views' failure otherwise.
template <class T, class F>
Result<T> over_period(sqlite3* c, const ReportPeriod& period, F&& report) {
    std::optional<Result<T>> out;
    auto ran = reports_detail::with_period(c, period, [&](sqlite3* conn) { out.emplace(report(conn)); });
    if (!ran) return ran.take_error();
    return std::move(*out);
}

// 1 April of the financial year (April to March) in which `date` falls.
std::string april_year_start(const std::string& date) {
    int year = 0;
    for (size_t i = 0; i < 4 && i < date.size(); ++i) year = year * 10 + (date[i] - '0');
    int month = date.size() >= 7 ? (date[5] - '0') * 10 + (date[6] - '0') : 4;
    return std::to_string(month >= 4 ? year : year - 1) + "-04-01";
}

}  // namespace

Result<TrialBalanceReport> Reports::get_trial_balance(Database& db, int64_t company_id,
                                                      const ReportPeriod& period) {
    return in_snapshot(db, [&](sqlite3* c) {
        return over_period<TrialBalanceReport>(c, period, [&](sqlite3* conn) {
            return reports_detail::trial_balance(conn, company_id);
        });
    });
}

Result<std::vector<DayBookItem>> Reports::get_day_book(Database& db, int64_t company_id,
                                                       const ReportPeriod& period,
                                                       const std::optional<std::string>& date,
                                                       std::optional<int64_t> limit,
                                                       std::optional<int64_t> offset) {
    return db.with_read_connection([&](sqlite3* c) {
        return over_period<std::vector<DayBookItem>>(c, period, [&](sqlite3* conn) {
            return reports_detail::day_book(conn, company_id, date, limit.value_or(100), offset.value_or(0));
        });
    });
}

Result<int64_t> Reports::get_day_book_count(Database& db, int64_t company_id, const ReportPeriod& period,
                                            const std::optional<std::string>& date) {
    return db.with_read_connection([&](sqlite3* c) {
        return over_period<int64_t>(c, period, [&](sqlite3* conn) {
            return reports_detail::day_book_count(conn, company_id, date);
        });
    });
}

Result<DashboardReport> Reports::get_dashboard(Database& db, int64_t company_id, const ReportPeriod& period) {
    if (period.empty()) return get_dashboard(db, company_id);
    return in_snapshot(db, [&](sqlite3* c) -> Result<DashboardReport> {
        // Trend months: those of the year in which the period begins, else
        // the company's own financial year.
        const std::string year_start = period.from ? april_year_start(*period.from) : std::string();
        auto digest = [&](sqlite3* conn) {
            return Result<DashboardReport>(year_start.empty()
                                               ? reports_detail::dashboard(conn, company_id)
                                               : reports_detail::dashboard(conn, company_id, year_start));
        };
        auto out = over_period<DashboardReport>(c, ReportPeriod{std::nullopt, period.to}, digest);
        if (!out) return out;
        if (period.from) {
            auto moves = over_period<DashboardReport>(c, period, digest);
            if (!moves) return moves;
            out->sales_trend = std::move(moves->sales_trend);
            out->purchase_trend = std::move(moves->purchase_trend);
            out->cash_in_out = moves->cash_in_out;
            out->trading_details = moves->trading_details;
        }
        if (period.from && period.to)
            out->period = reports_detail::period_date_text(*period.from) + " to " +
                          reports_detail::period_date_text(*period.to);
        else if (period.from)
            out->period = reports_detail::period_date_text(*period.from) + " onwards";
        else
            out->period = "up to " + reports_detail::period_date_text(*period.to);
        return out;
    });
}

Result<TrialBalanceReport> Reports::get_trial_balance(Database& db, int64_t company_id) {
    return in_snapshot(db, [&](sqlite3* c) { return reports_detail::trial_balance(c, company_id); });
}

Result<PnLReport> Reports::get_pnl(Database& db, int64_t company_id) {
    return in_snapshot(db, [&](sqlite3* c) { return reports_detail::pnl(c, company_id); });
}

Result<BalanceSheetReport> Reports::get_balance_sheet(Database& db, int64_t company_id) {
    return in_snapshot(db, [&](sqlite3* c) { return reports_detail::balance_sheet(c, company_id); });
}

Result<RatioAnalysisReport> Reports::get_ratio_analysis(Database& db, int64_t company_id) {
    return in_snapshot(db, [&](sqlite3* c) { return reports_detail::ratio_analysis(c, company_id); });
}

CashFlowReport Reports::get_cash_flow(Database& db, int64_t company_id) {
    return in_snapshot(db, [&](sqlite3* c) { return reports_detail::cash_flow(c, company_id); });
}

Result<std::vector<DayBookItem>> Reports::get_day_book(Database& db, int64_t company_id,
                                                       const std::optional<std::string>& date,
                                                       std::optional<int64_t> limit,
                                                       std::optional<int64_t> offset) {
    return db.with_read_connection([&](sqlite3* c) {
        return reports_detail::day_book(c, company_id, date, limit.value_or(100), offset.value_or(0));
    });
}

Result<int64_t> Reports::get_day_book_count(Database& db, int64_t company_id,
                                            const std::optional<std::string>& date) {
    return db.with_read_connection([&](sqlite3* c) { return reports_detail::day_book_count(c, company_id, date); });
}

Result<std::vector<AuditTrailRecord>> Reports::get_audit_trail(Database& db, int64_t company_id,
                                                               int64_t limit) {
    return db.with_read_connection([&](sqlite3* c) { return reports_detail::audit_trail(c, company_id, limit); });
}

Result<std::vector<StockSummaryRow>> Reports::get_stock_summary(Database& db, int64_t company_id) {
    return db.with_read_connection([&](sqlite3* c) { return reports_detail::stock_summary(c, company_id); });
}

Result<OutstandingReport> Reports::get_outstandings(Database& db, int64_t company_id) {
    return in_snapshot(db, [&](sqlite3* c) { return reports_detail::outstandings(c, company_id); });
}

Result<AgeingAnalysisReport> Reports::get_ageing_analysis(Database& db, int64_t company_id) {
    auto report = get_outstandings(db, company_id);
    if (!report) return report.take_error();
    return reports_detail::ageing_of(*report);
}

DashboardReport Reports::get_dashboard(Database& db, int64_t company_id) {
    return in_snapshot(db, [&](sqlite3* c) { return reports_detail::dashboard(c, company_id); });
}

}  // namespace zelvora
