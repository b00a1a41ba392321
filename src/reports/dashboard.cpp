// The dashboard digest: every figure it shows comes from the same reads of
// the books as the statements, under one hold of the connection lock, so
// each says what the profit and loss account, the balance sheet and the
// outstandings say.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>

#include "db/sqlite.h"
#include "models/voucher_kinds.h"
#include "reports/statements.h"

namespace zelvora::reports_detail {

namespace {

struct Month {
    std::string key;
    std::string label;
};

std::array<Month, 12> month_table(Date year_start) {
    static const char* names[12] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                    "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    std::array<Month, 12> months;
    const Date first = year_start.month_start();
    for (int i = 0; i < 12; ++i) {
        const Date m = first.plus_months(i);
        char key[16], label[16];
        std::snprintf(key, sizeof key, "%04d-%02d", m.year(), m.month());
        std::snprintf(label, sizeof label, "%s-%02d", names[m.month() - 1], m.year() % 100);
        months[static_cast<size_t>(i)] = Month{key, label};
    }
    return months;
}

// Monthly sales and purchases of the period: what the sales and purchase
// ledgers took, net of notes and without the taxes, as the profit and loss
// account counts them, and the vouchers that moved them. The ledger book's
// own pass over the period gathers them.
void fill_trends(const std::array<Month, 12>& months, const MonthlyMovements& monthly, DashboardReport& out) {
    for (size_t i = 0; i < 12; ++i) {
        out.sales_trend.push_back({months[i].label, monthly.vouchers[0][i], (-monthly.sums[0][i]).rupees()});
        out.purchase_trend.push_back({months[i].label, monthly.vouchers[1][i], monthly.sums[1][i].rupees()});
    }
}

void fill_ledger_rows(const Basis& at_end, DashboardReport& out) {
    std::vector<const LedgerBalance*> sources;
    const TrialBalanceReport tb = trial_balance_of(at_end, &sources);
    std::vector<TopLedgerRow> candidates;
    for (size_t i = 0; i < tb.rows.size(); ++i) {
        const auto& row = tb.rows[i];
        const LedgerBalance* from = sources[i];
        if (!from) continue;  // the opening stock and the difference in openings
        const bool is_debit = !from->closing.is_negative();
        const double balance = from->closing.abs().rupees();
        if (is_cash_or_bank_role(from->role))
            out.cash_bank_accounts.push_back({row.ledger_name, row.group_name, balance, is_debit});
        if (from->role != GroupRole::SuspenseAccount)
            candidates.push_back({row.ledger_name, row.group_name, balance, is_debit});
    }
    std::stable_sort(candidates.begin(), candidates.end(),
                     [](const TopLedgerRow& a, const TopLedgerRow& b) { return a.balance > b.balance; });
    if (candidates.size() > 8) candidates.resize(8);
    out.top_ledgers = std::move(candidates);
}

}  // namespace

std::string display_date(Date d) {
    static const char* names[12] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                    "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    return std::to_string(d.day()) + "-" + names[d.month() - 1] + "-" + std::to_string(d.year());
}

Result<DashboardReport> dashboard(sqlite3* db, int64_t company_id, const ReportPeriod& period, Date today) {
    auto dates = resolve_dates(db, company_id, period);
    if (!dates) return dates.take_error();
    const auto months = month_table(dates->year_start_of(dates->from));
    MonthlyMovements monthly;
    for (size_t i = 0; i < 12; ++i) monthly.keys[i] = months[i].key;
    auto basis = read_basis(db, company_id, *dates, &monthly);
    if (!basis) return basis.take_error();
    std::optional<Basis> ytd_read;
    if (dates->from != dates->ytd_start) {
        auto read = read_basis(db, company_id, year_to_date(*dates));
        if (!read) return read.take_error();
        ytd_read = std::move(*read);
    }
    const Basis& ytd = ytd_read ? *ytd_read : *basis;

    DashboardReport out;
    // A company without a readable year has no period and no months.
    if (dates->has_year) {
        out.period = display_date(dates->from) + " to " + display_date(dates->to);
        fill_trends(months, monthly, out);
    }

    const CashFlowReport cf = cash_flow_of(basis->book);
    out.cash_in_out = {cf.net_cash_flow, cf.cash_inflow, cf.cash_outflow};
    const PnLReport p = to_report(pnl_of(*basis));
    out.trading_details = {p.gross_profit, p.net_profit, p.sales, p.purchases};

    // An opening that cannot be read fails the trial balance, the balance
    // sheet and the ratios; the movements and the profit and loss account
    // still stand.
    if (!ytd.book.unreadable_opening) {
        fill_ledger_rows(ytd, out);
        const BalanceSheetReport bs = balance_sheet_of(ytd);
        out.assets_liabilities.current_assets = bs.current_assets;
        out.assets_liabilities.current_liabilities = bs.current_liabilities;
        const RatioAnalysisReport r = ratios_of(to_report(pnl_of(ytd)), bs);
        out.accounting_ratios.inventory_turnover = r.inventory_turnover_ratio;
        out.accounting_ratios.debt_equity_ratio = r.debt_equity_ratio;
        out.accounting_ratios.return_on_investment = r.return_on_capital_employed_pct;
        out.accounting_ratios.current_ratio = r.current_ratio;
        out.accounting_ratios.quick_ratio = r.quick_ratio;
        out.accounting_ratios.gp_ratio = r.gross_profit_pct;
        out.accounting_ratios.np_ratio = r.net_profit_pct;
        out.assets_liabilities.working_capital = r.working_capital;
    }

    // The period's own days: from its first day up to its last or today,
    // whichever comes first.
    const Date counted_to = std::min(dates->to, std::max(today, dates->from));
    const int64_t days = dates->from.days_until(counted_to) + 1;
    if (auto os = outstandings(db, company_id, *dates)) {
        out.receivables_payables.total_receivables = os->total_receivable;
        out.receivables_payables.total_payables = os->total_payable;
        const AgeingAnalysisReport ageing = ageing_of(*os, counted_to);
        auto overdue = [](const AgeingBucket& b) {
            return (Money::from_rupees(b.days_31_60) + Money::from_rupees(b.days_61_90) +
                    Money::from_rupees(b.days_over_90)).rupees();
        };
        out.receivables_payables.overdue_receivables = overdue(ageing.receivables_ageing);
        out.receivables_payables.overdue_payables = overdue(ageing.payables_ageing);
        out.accounting_ratios.receivable_turnover_days =
            p.sales > 0 ? std::round(os->total_receivable / p.sales * static_cast<double>(days) * 10.0) / 10.0 : 0.0;
    } else {
        return os.take_error();
    }

    const auto rows = stock_summary_of(basis->items);
    Money value;
    double quantity = 0.0;
    for (const auto& row : rows) quantity += row.closing_qty;
    for (const auto& item : basis->items) value += item.closing_value;
    out.inventory_details.closing_stock_value = value.rupees();
    out.inventory_details.total_items_count = static_cast<int64_t>(rows.size());
    out.inventory_details.total_quantity = two_places(quantity);
    return out;
}

}  // namespace zelvora::reports_detail
