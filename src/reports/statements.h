#pragma once
// Unlocked versions of the reports: each takes a connection that the caller
// holds locked (or the figures already read under that lock), so that a
// report built from other reports reads the books once, in one hold.
#include <sqlite3.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "models/report_records.h"
#include "models/result.h"
#include "reports/books.h"

namespace zelvora::reports_detail {

// ---- Financial statements ----

// Profit and loss figures before rounding.
struct PnLFigures {
    double opening_stock = 0.0;
    double purchases = 0.0;
    double direct_expenses = 0.0;
    double sales = 0.0;
    double closing_stock = 0.0;
    double direct_incomes = 0.0;
    double gross_profit = 0.0;
    double indirect_expenses = 0.0;
    double indirect_incomes = 0.0;
    double net_profit = 0.0;
};

// `sources`, when given, receives for each row the ledger it comes from
// (null for the row of the difference in opening balances).
TrialBalanceReport trial_balance_of(const LedgerBook& book,
                                    std::vector<const LedgerBalance*>* sources = nullptr);
Result<PnLFigures> pnl_of(sqlite3* db, int64_t company_id, const LedgerBook& book,
                          const std::vector<ItemValuation>& items);
PnLReport rounded(const PnLFigures& f);
BalanceSheetReport balance_sheet_of(const LedgerBook& book, const PnLFigures& pnl);
RatioAnalysisReport ratios_of(const PnLReport& pnl, const BalanceSheetReport& bs);
CashFlowReport cash_flow_of(const LedgerBook& book);

Result<TrialBalanceReport> trial_balance(sqlite3* db, int64_t company_id);
Result<PnLReport> pnl(sqlite3* db, int64_t company_id);
Result<BalanceSheetReport> balance_sheet(sqlite3* db, int64_t company_id);
Result<RatioAnalysisReport> ratio_analysis(sqlite3* db, int64_t company_id);
CashFlowReport cash_flow(sqlite3* db, int64_t company_id);

// ---- Listings ----

Result<std::vector<DayBookItem>> day_book(sqlite3* db, int64_t company_id,
                                          const std::optional<std::string>& date, int64_t limit,
                                          int64_t offset);
Result<int64_t> day_book_count(sqlite3* db, int64_t company_id,
                               const std::optional<std::string>& date);
Result<std::vector<AuditTrailRecord>> audit_trail(sqlite3* db, int64_t company_id, int64_t limit);
std::vector<StockSummaryRow> stock_summary_of(const std::vector<ItemValuation>& items);
Result<std::vector<StockSummaryRow>> stock_summary(sqlite3* db, int64_t company_id);

// ---- Open bills ----

Result<OutstandingReport> outstandings(sqlite3* db, int64_t company_id);
AgeingAnalysisReport ageing_of(const OutstandingReport& report);
// Approximate day count Y*365 + M*30 + D of a "Y-M-D" text; none when the
// text is not three whole numbers joined by "-" (or the count overflows).
std::optional<int64_t> day_number(const std::string& date);

// ---- Dashboard ----

DashboardReport dashboard(sqlite3* db, int64_t company_id);
// With the trend months of the year beginning at `year_start` in place of the
// company's own financial year.
DashboardReport dashboard(sqlite3* db, int64_t company_id, const std::string& year_start);

}  // namespace zelvora::reports_detail
