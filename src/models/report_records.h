/*
 * Holds finished report figures as plain structs with no methods or checks. Numbers start at zero,
 * flags at false, and strings, vectors and optionals empty, so a partly filled report can still be
 * written. Derived figures sit beside their inputs and nothing here keeps them in step, so they
 * must be assigned before writing. The matching lists in record_fields.h decide which members go
 * out and in what order; a new member needs a line there as well.
 */
#pragma once
// Results of the reports and of the bank-reconciliation and side-panel
// operations. Only ever written as JSON, never read back.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace zelvora {

// ---- Financial statements ----

struct TrialBalanceRow {
    std::string group_name;
    std::string ledger_name;
    // Debit and credit are separate columns instead of one signed figure, and both start at 0.0,
    // so a row can fill one and leave the other.
    double debit = 0.0;
    double credit = 0.0;
};

struct TrialBalanceReport {
    std::vector<TrialBalanceRow> rows;
    double total_debit = 0.0;
    double total_credit = 0.0;
    // Starts false, so a fresh report with both totals at 0.0 does not count as balanced until
    // this is set.
    bool is_balanced = false;
};

struct PnLReport {
    double opening_stock = 0.0;
    double purchases = 0.0;
    double direct_expenses = 0.0;
    double sales = 0.0;
    double closing_stock = 0.0;
    double direct_incomes = 0.0;
    // Stored, not computed on access: changing sales or a stock figure afterwards leaves both
    // profit members at their old values.
    double gross_profit = 0.0;
    double indirect_expenses = 0.0;
    double indirect_incomes = 0.0;
    double net_profit = 0.0;
};

struct BalanceSheetReport {
    double capital_account = 0.0;
    double loans_liability = 0.0;
    double current_liabilities = 0.0;
    double profit_and_loss = 0.0;
    double total_liabilities = 0.0;
    double fixed_assets = 0.0;
    double investments = 0.0;
    double current_assets = 0.0;
    double total_assets = 0.0;
    // A plain signed double, so a mismatch in either direction fits, and 0.0 is also the value
    // before anything is assigned.
    double difference = 0.0;
};

struct CashFlowReport {
    double opening_cash_bank = 0.0;
    double cash_inflow = 0.0;
    double cash_outflow = 0.0;
    double net_cash_flow = 0.0;
    double closing_cash_bank = 0.0;
};

struct RatioAnalysisReport {
    // The default 0.0 can't be told apart from a ratio that really is zero, so an unset ratio
    // looks like a result in the output.
    double current_ratio = 0.0;
    double quick_ratio = 0.0;
    double debt_equity_ratio = 0.0;
    double gross_profit_pct = 0.0;
    double net_profit_pct = 0.0;
    double working_capital = 0.0;
    double return_on_capital_employed_pct = 0.0;
    double total_sales = 0.0;
    double total_purchases = 0.0;
    double inventory_turnover_ratio = 0.0;
};

// ---- Open bills and ageing ----

struct OutstandingBill {
    int64_t id = 0;
    std::string party_name;
    std::string group_name;
    std::string voucher_number;
    // Text with no format check and no null state; a missing date shows as an empty string.
    std::string date;
    double amount = 0.0;
    std::string bill_type;
};

struct OutstandingReport {
    std::vector<OutstandingBill> receivables;
    std::vector<OutstandingBill> payables;
    double total_receivable = 0.0;
    double total_payable = 0.0;
};

struct AgeingBucket {
    double days_0_30 = 0.0;
    double days_31_60 = 0.0;
    double days_61_90 = 0.0;
    double days_over_90 = 0.0;
    // Nothing adds the four spans up. With 100, 50, 0 and 25 assigned above, this stays 0.0 until
    // it is set too.
    double total = 0.0;
};

struct AgeingBillDetail {
    std::string voucher_number;
    std::string party_name;
    std::string date;
    std::string bill_type;
    double amount = 0.0;
    int64_t age_in_days = 0;
    // Free text, not tied by type to the AgeingBucket members, so renaming a span there does not
    // change it.
    std::string bucket;
};

struct AgeingAnalysisReport {
    AgeingBucket receivables_ageing;
    AgeingBucket payables_ageing;
    std::vector<AgeingBillDetail> bill_details;
};

// ---- Day book and audit trail ----

struct DayBookItem {
    int64_t id = 0;
    std::string date;
    std::string voucher_type;
    std::string voucher_number;
    std::string party_name;
    double amount = 0.0;
    std::optional<std::string> narration;
};

struct AuditTrailRecord {
    int64_t id = 0;
    std::string timestamp;
    std::string action;
    // Optional, so an audit record can exist without a voucher id; voucher_type and voucher_number
    // are then still present as strings, possibly empty.
    std::optional<int64_t> voucher_id;
    std::string voucher_type;
    std::string voucher_number;
    double amount = 0.0;
    std::string user;
    std::string details;
};

// ---- Stock ----

struct StockSummaryRow {
    std::string item_name;
    std::string hsn_sac;
    std::string unit;
    double opening_qty = 0.0;
    double inward_qty = 0.0;
    double outward_qty = 0.0;
    // Stored next to the quantities it relates to; changing inward_qty or outward_qty later does
    // not update it.
    double closing_qty = 0.0;
    double closing_val = 0.0;
};

// ---- Dashboard ----

struct MonthlyTrendPoint {
    std::string month;
    int64_t count = 0;
    double amount = 0.0;
};

struct CashInOutSummary {
    double net_flow = 0.0;
    double inflow = 0.0;
    double outflow = 0.0;
};

struct TradingDetailsSummary {
    double gross_profit_loss = 0.0;
    double net_profit_loss = 0.0;
    double sales_accounts = 0.0;
    double purchase_accounts = 0.0;
};

struct AssetsLiabilitiesSummary {
    double current_assets = 0.0;
    double current_liabilities = 0.0;
    double working_capital = 0.0;
};

struct ReceivablesPayablesSummary {
    double total_receivables = 0.0;
    double overdue_receivables = 0.0;
    double total_payables = 0.0;
    double overdue_payables = 0.0;
};

// CashBankAccountRow and TopLedgerRow share one shape and one written form.
struct CashBankAccountRow {
    std::string name;
    std::string group_name;
    double balance = 0.0;
    // Kept beside the balance to carry its side; the struct does not enforce any sign on the
    // balance itself.
    bool is_debit = false;
};

struct TopLedgerRow {
    std::string name;
    std::string group_name;
    double balance = 0.0;
    bool is_debit = false;
};

struct DashboardRatios {
    double inventory_turnover = 0.0;
    double debt_equity_ratio = 0.0;
    double receivable_turnover_days = 0.0;
    double return_on_investment = 0.0;
    double current_ratio = 0.0;
    double quick_ratio = 0.0;
    double gp_ratio = 0.0;
    double np_ratio = 0.0;
};

struct InventoryDashboardSummary {
    double closing_stock_value = 0.0;
    int64_t total_items_count = 0;
    double total_quantity = 0.0;
};

struct DashboardReport {
    std::string period;
    std::vector<MonthlyTrendPoint> sales_trend;
    std::vector<MonthlyTrendPoint> purchase_trend;
    // The summaries are held by value, so their structs must be fully defined above this one, and
    // each is present even when nothing filled it.
    CashInOutSummary cash_in_out;
    TradingDetailsSummary trading_details;
    AssetsLiabilitiesSummary assets_liabilities;
    ReceivablesPayablesSummary receivables_payables;
    std::vector<CashBankAccountRow> cash_bank_accounts;
    std::vector<TopLedgerRow> top_ledgers;
    DashboardRatios accounting_ratios;
    InventoryDashboardSummary inventory_details;
};

// ---- Bank reconciliation and company figures ----

struct BrsEntry {
    int64_t id = 0;
    int64_t voucher_id = 0;
    std::string voucher_number;
    std::string voucher_type;
    std::string date;
    std::string party_name;
    double amount = 0.0;
    bool is_debit = false;
    // Empty when there is no bank date. Setting it does not flip is_reconciled, which is a flag of
    // its own starting at false.
    std::optional<std::string> bank_date;
    bool is_reconciled = false;
};

struct BrsReport {
    std::string bank_name;
    double balance_as_per_company_books = 0.0;
    double amounts_not_reflected_in_bank = 0.0;
    double balance_as_per_bank = 0.0;
    std::vector<BrsEntry> entries;
};

struct CompanyStats {
    double cash_in_hand = 0.0;
    double bank_balance = 0.0;
    double total_debtors = 0.0;
    double total_creditors = 0.0;
    // Optional so that a company without a voucher date is written as null instead of an empty
    // string.
    std::optional<std::string> last_voucher_date;
};

}  // namespace zelvora
