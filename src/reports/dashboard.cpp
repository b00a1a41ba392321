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
// account counts them, and the vouchers that moved them.
Status fill_trends(sqlite3* db, int64_t company_id, const LedgerBook& book, DashboardReport& out) {
    const auto months = month_table(book.dates.year_start_of(book.dates.from));
    std::vector<int64_t> sales, purchases;
    for (const auto& l : book.ledgers) {
        if (l.head == StatementHead::Sales) sales.push_back(l.id);
        if (l.head == StatementHead::Purchases) purchases.push_back(l.id);
    }
    std::array<std::array<int64_t, 12>, 2> counts{};
    std::array<std::array<Money, 12>, 2> sums{};
    // One pass over the period's vouchers through their date-and-type
    // index (orders and memoranda left out without reading a voucher row)
    // and their lines through the lines' covering index. The ledger lists
    // filter the lines, not seek them.
    const std::string sql =
        std::string("SELECT strftime('%Y-%m', v.date), +e.ledger_id IN (SELECT value FROM json_each(?5)), "
                    "COUNT(DISTINCT v.id), TOTAL(CASE WHEN e.is_debit = 1 THEN e.amount ELSE -e.amount END) "
                    "FROM vouchers v JOIN voucher_entries e ON e.voucher_id = v.id "
                    "WHERE v.company_id = ?1 AND v.date BETWEEN ?2 AND ?3 AND ") +
        kAccountingVoucherSql +
        " AND +e.ledger_id IN (SELECT value FROM json_each(?4) UNION ALL SELECT value FROM json_each(?5)) "
        "GROUP BY 1, 2";
    auto q = sqlite::Statement::prepare(db, sql.c_str());
    if (!q) return q.take_error();
    q->bind_all(company_id, book.dates.from.iso(), book.dates.to.iso(), id_list(sales), id_list(purchases));
    for (;;) {
        auto more = q->step();
        if (!more) return more.take_error();
        if (!*more) break;
        std::optional<std::string> key;
        int64_t purchase = 0, count = 0;
        Money sum;
        sqlite::RowReader r(*q);
        r >> key >> purchase >> count >> sum;
        if (!r.ok()) return r.status();
        if (!key) continue;
        const int side = purchase != 0 ? 1 : 0;
        for (size_t i = 0; i < 12; ++i) {
            if (months[i].key != *key) continue;
            counts[side][i] += count;
            sums[side][i] += side == 0 ? -sum : sum;
        }
    }
    for (size_t i = 0; i < 12; ++i) {
        out.sales_trend.push_back({months[i].label, counts[0][i], sums[0][i].rupees()});
        out.purchase_trend.push_back({months[i].label, counts[1][i], sums[1][i].rupees()});
    }
    return {};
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
    auto basis = read_basis(db, company_id, *dates);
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
        if (auto st = fill_trends(db, company_id, basis->book, out); !st) return st.take_error();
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
