#pragma once
// Unlocked versions of the reports: each takes a connection that the caller
// holds locked (or the figures already read under that lock), so that a
// report built from other reports reads the books once, in one hold.
#include <sqlite3.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "models/date.h"
#include "models/money.h"
#include "models/report_records.h"
#include "models/result.h"
#include "reports/books.h"

namespace zelvora::reports_detail {

// ---- Financial statements ----

struct PnLFigures {
    Money opening_stock;
    Money purchases;
    Money direct_expenses;
    Money sales;
    Money closing_stock;
    Money direct_incomes;
    Money gross_profit;
    Money indirect_expenses;
    Money indirect_incomes;
    Money net_profit;
};

// The books' figures of one period, read once.
struct Basis {
    LedgerBook book;
    std::vector<ItemValuation> items;
};
Result<Basis> read_basis(sqlite3* db, int64_t company_id, const BookDates& dates,
                         MonthlyMovements* monthly = nullptr);

// The opening-stock line of the trial balance: the items' value at the
// start of the year when no stock ledger carries the stock.
Money opening_stock_line(const Basis& basis);

// `sources`, when given, receives for each row the ledger it comes from
// (null for the rows of the opening stock and of the difference in opening
// balances).
TrialBalanceReport trial_balance_of(const Basis& basis, std::vector<const LedgerBalance*>* sources = nullptr);
PnLFigures pnl_of(const Basis& basis);
PnLReport to_report(const PnLFigures& f);
// `ytd`: the books from the start of the year of the balance sheet's date.
BalanceSheetReport balance_sheet_of(const Basis& ytd);
RatioAnalysisReport ratios_of(const PnLReport& pnl, const BalanceSheetReport& bs);
CashFlowReport cash_flow_of(const LedgerBook& book);

Result<TrialBalanceReport> trial_balance(sqlite3* db, int64_t company_id, const ReportPeriod& period);
Result<PnLReport> pnl(sqlite3* db, int64_t company_id, const ReportPeriod& period);
Result<BalanceSheetReport> balance_sheet(sqlite3* db, int64_t company_id, const ReportPeriod& period);
Result<RatioAnalysisReport> ratio_analysis(sqlite3* db, int64_t company_id, const ReportPeriod& period);
Result<CashFlowReport> cash_flow(sqlite3* db, int64_t company_id, const ReportPeriod& period);

// A ratio or percentage to two places (not money: no paisa rule applies).
double two_places(double value);

// ---- Listings ----

Result<std::vector<DayBookItem>> day_book(sqlite3* db, int64_t company_id, const ReportPeriod& period,
                                          const std::optional<std::string>& date, int64_t limit, int64_t offset);
Result<int64_t> day_book_count(sqlite3* db, int64_t company_id, const ReportPeriod& period,
                               const std::optional<std::string>& date);
Result<std::vector<AuditTrailRecord>> audit_trail(sqlite3* db, int64_t company_id, int64_t limit);
std::vector<StockSummaryRow> stock_summary_of(const std::vector<ItemValuation>& items);
Result<std::vector<StockSummaryRow>> stock_summary(sqlite3* db, int64_t company_id, const ReportPeriod& period);

// ---- Open bills ----

// The parties' open bills at the end of `dates.to`.
Result<OutstandingReport> outstandings(sqlite3* db, int64_t company_id, const BookDates& dates);
Result<OutstandingReport> outstandings(sqlite3* db, int64_t company_id, const ReportPeriod& period);
// Ages in civil days from `as_of`.
AgeingAnalysisReport ageing_of(const OutstandingReport& report, Date as_of);

// ---- Dashboard ----

// `today` bounds the days the ratios count in a period that is still running.
Result<DashboardReport> dashboard(sqlite3* db, int64_t company_id, const ReportPeriod& period, Date today);

// "1-Apr-2026" of a date.
std::string display_date(Date d);

}  // namespace zelvora::reports_detail
