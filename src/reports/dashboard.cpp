// The dashboard digest: every report it shows is computed once per call,
// from one read of the books under one hold of the connection lock.
#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdio>

#include "db/sqlite.h"
#include "reports/statements.h"

namespace zelvora::reports_detail {

namespace {

// Fills one DashboardReport section by section, so a part whose data cannot be read keeps its
// initial values while the others are still filled. The year start picks the twelve trend months.
// The ledger book and the item valuations are then handed to the functions that also build the
// full statements, so both work their figures out the same way. Ledger rows and balance sheet
// figures need readable openings as well. The sales figure from the profit and loss step feeds the
// receivable days further down, so that step has to come first.
constexpr const char* kPeriod = "1-Apr-2026 to 31-Mar-2027";
constexpr const char* kDefaultYearStart = "2026-04-01";
constexpr int32_t kDefaultYear = 2026;

std::string read_year_start(sqlite3* db, int64_t company_id) {
    auto q = sqlite::Statement::prepare(db, "SELECT financial_year_from FROM companies WHERE id = ?1");
    // A failed prepare and an unsuccessful query both end in the default start, so the caller gets
    // a usable text and no error.
    if (!q) return kDefaultYearStart;
    q->bind_all(company_id);
    auto value = sqlite::query_one<std::string>(*q, [](sqlite::RowReader& r) {
        std::string v;
        r >> v;
        return v;
    });
    return value ? *value : kDefaultYearStart;
}

// The year before the first "-": decimal digits with an optional leading
// plus sign, within 32 bits; anything else gives the default year.
int32_t start_year(const std::string& year_start) {
    std::string_view piece(year_start);
    piece = piece.substr(0, piece.find('-'));
    if (!piece.empty() && piece.front() == '+') piece.remove_prefix(1);
    if (piece.empty()) return kDefaultYear;
    int32_t year = 0;
    // from_chars stops at the first character that is not a digit, so the end pointer is checked
    // too: "2026-04-01" is cut to "2026" and gives 2026, while "20x6-04-01" stops at the x and
    // gives the default.
    auto [p, ec] = std::from_chars(piece.data(), piece.data() + piece.size(), year);
    if (ec != std::errc() || p != piece.data() + piece.size() || piece.front() == '-') return kDefaultYear;
    return year;
}

struct Month {
    std::string key;
    std::string label;
};

std::array<Month, 12> month_table(int32_t y) {
    static const char* names[12] = {"Apr", "May", "Jun", "Jul", "Aug", "Sep",
                                    "Oct", "Nov", "Dec", "Jan", "Feb", "Mar"};
    std::array<Month, 12> months;
    for (int i = 0; i < 12; ++i) {
        // The first nine entries, April to December, lie in the starting year and the last three
        // in the next. For y = 2026, i = 8 gives 2026-12 and i = 9 gives 2027-01, labelled
        // "Jan-27". The sum is made in 64 bits so that the largest 32-bit year does not overflow.
        int64_t year = i < 9 ? int64_t{y} : int64_t{y} + 1;
        int month = i < 9 ? i + 4 : i - 8;
        char key[32], label[16];
        // The key has to match what strftime('%Y-%m') returns in fill_trends, including the
        // two-digit month, because the two are compared as text.
        std::snprintf(key, sizeof key, "%lld-%02d", static_cast<long long>(year), month);
        std::snprintf(label, sizeof label, "%s-%02d", names[i], static_cast<int>(year % 100));
        months[i] = Month{key, label};
    }
    return months;
}

// Monthly counts and sums of sales and purchases in one grouped read; a
// failure leaves every point at zero.
void fill_trends(sqlite3* db, int64_t company_id, int32_t year, DashboardReport& out) {
    auto months = month_table(year);
    // The first index is the side, 0 for sales and 1 for purchases; the second is the month's
    // place in the table.
    std::array<std::array<int64_t, 12>, 2> counts{};
    std::array<std::array<double, 12>, 2> sums{};
    auto read = [&]() -> bool {
        // The second column is 1 for purchase types and 0 for sales types, and grouping by it
        // gives at most one row for each month and side. TOTAL yields 0.0 where SUM would yield
        // null.
        auto q = sqlite::Statement::prepare(db,
            "SELECT strftime('%Y-%m', date), voucher_type IN ('Purchase', 'Purchase Order'), "
            "COUNT(*), TOTAL(total_amount) FROM vouchers WHERE company_id = ?1 "
            "AND voucher_type IN ('Sales', 'Sales Order', 'Purchase', 'Purchase Order') "
            "GROUP BY 1, 2");
        if (!q) return false;
        q->bind_all(company_id);
        for (;;) {
            auto more = q->step();
            if (!more) return false;
            if (!*more) return true;
            std::optional<std::string> key;
            int64_t purchase = 0, count = 0;
            double sum = 0;
            sqlite::RowReader r(*q);
            r >> key >> purchase >> count >> sum;
            if (!r.ok()) return false;
            if (!key) continue;  // a date the database cannot read
            int side = purchase != 0 ? 1 : 0;
            for (int i = 0; i < 12; ++i) {
                if (months[i].key == *key) {
                    // Plain assignment is enough because the grouping leaves no second row for the
                    // same slot. A month outside the table matches no key and is dropped.
                    counts[side][i] = count;
                    sums[side][i] = sum;
                }
            }
        }
    };
    bool ok = read();
    for (int i = 0; i < 12; ++i) {
        // The flag is tested again here because a read that fails midway may already have filled
        // some slots; those partial figures are discarded, yet both trends still get twelve
        // points.
        out.sales_trend.push_back({months[i].label, ok ? counts[0][i] : 0, ok ? money(sums[0][i]) : 0.0});
        out.purchase_trend.push_back({months[i].label, ok ? counts[1][i] : 0, ok ? money(sums[1][i]) : 0.0});
    }
}

std::string lower(std::string s) {
    for (auto& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

void fill_ledger_rows(const LedgerBook& book, DashboardReport& out) {
    std::vector<const LedgerBalance*> sources;
    // trial_balance_of fills sources in step with its rows, so index i names the same ledger in
    // both. The opening difference row has a null source.
    TrialBalanceReport tb = trial_balance_of(book, &sources);
    std::vector<TopLedgerRow> candidates;
    for (size_t i = 0; i < tb.rows.size(); ++i) {
        const auto& row = tb.rows[i];
        // A trial balance row carries its amount on one side only, so the balance is that side as
        // a magnitude and is_debit tells which side it was.
        double balance = money(row.debit > 0 ? row.debit : std::fabs(row.credit));
        bool is_debit = row.debit >= row.credit;
        const LedgerBalance* from = sources[i];
        if (from && (from->heading.cash_or_bank || from->heading.bank_overdraft))
            out.cash_bank_accounts.push_back({row.ledger_name, row.group_name, balance, is_debit});
        // Names are matched in lower case, which keeps the opening difference row and any ledger
        // with "suspense" in its name out of the top list. The cash and bank list above is not
        // filtered this way.
        std::string name = lower(row.ledger_name);
        if (name.find("diff. in opening") == std::string::npos && name.find("suspense") == std::string::npos)
            candidates.push_back({row.ledger_name, row.group_name, balance, is_debit});
    }
    // Largest balance first; the stable sort leaves equal balances in trial balance order, so the
    // cut to eight rows gives the same result for the same books.
    std::stable_sort(candidates.begin(), candidates.end(),
                     [](const TopLedgerRow& a, const TopLedgerRow& b) { return a.balance > b.balance; });
    if (candidates.size() > 8) candidates.resize(8);
    out.top_ledgers = std::move(candidates);
}

}  // namespace

DashboardReport dashboard(sqlite3* db, int64_t company_id) {
    return dashboard(db, company_id, read_year_start(db, company_id));
}

DashboardReport dashboard(sqlite3* db, int64_t company_id, const std::string& year_start) {
    DashboardReport out;
    out.period = kPeriod;
    fill_trends(db, company_id, start_year(year_start), out);

    auto book = read_ledger_book(db, company_id);
    auto items = read_item_valuations(db, company_id);
    std::optional<PnLFigures> figures;
    if (book && items) {
        // The figures need both reads to succeed. If either read or pnl_of fails, figures stays
        // empty and the sections that depend on it are skipped.
        if (auto f = pnl_of(db, company_id, *book, *items)) figures = *f;
    }

    // An opening that cannot be read fails the trial balance, the balance
    // sheet and the ratios; the movements and the profit and loss account
    // still stand.
    const bool openings = book && !book->unreadable_opening;
    // Stays 0 when there are no profit and loss figures, which makes the receivable days 0 as
    // well.
    double sales = 0.0;
    if (book) {
        if (openings) fill_ledger_rows(*book, out);
        CashFlowReport cf = cash_flow_of(*book);
        out.cash_in_out = {cf.net_cash_flow, cf.cash_inflow, cf.cash_outflow};
    }
    if (figures) {
        PnLReport p = rounded(*figures);
        out.trading_details = {p.gross_profit, p.net_profit, money(p.sales), money(p.purchases)};
        sales = p.sales;
    }
    if (figures && openings) {
        PnLReport p = rounded(*figures);
        // The balance sheet takes the unrounded figures and rounds its own results, while
        // ratios_of works from the rounded report.
        BalanceSheetReport bs = balance_sheet_of(*book, *figures);
        out.assets_liabilities.current_assets = bs.current_assets;
        out.assets_liabilities.current_liabilities = bs.current_liabilities;
        RatioAnalysisReport r = ratios_of(p, bs);
        out.accounting_ratios.inventory_turnover = r.inventory_turnover_ratio;
        out.accounting_ratios.debt_equity_ratio = r.debt_equity_ratio;
        out.accounting_ratios.return_on_investment = r.return_on_capital_employed_pct;
        out.accounting_ratios.current_ratio = r.current_ratio;
        out.accounting_ratios.quick_ratio = r.quick_ratio;
        out.accounting_ratios.gp_ratio = r.gross_profit_pct;
        out.accounting_ratios.np_ratio = r.net_profit_pct;
        out.assets_liabilities.working_capital = r.working_capital;
    }

    double total_receivables = 0.0;
    if (auto os = outstandings(db, company_id)) {
        total_receivables = os->total_receivable;
        out.receivables_payables.total_receivables = os->total_receivable;
        out.receivables_payables.total_payables = os->total_payable;
        AgeingAnalysisReport ageing = ageing_of(*os);
        auto overdue = [](const AgeingBucket& b) {
            // The buckets are added as whole paise, so 10.10, 20.20 and 0.05 become 1010 + 2020 +
            // 5 = 3035 and give 30.35 without floating-point drift.
            return static_cast<double>(to_paise(b.days_31_60) + to_paise(b.days_61_90) +
                                       to_paise(b.days_over_90)) / 100.0;
        };
        out.receivables_payables.overdue_receivables = overdue(ageing.receivables_ageing);
        out.receivables_payables.overdue_payables = overdue(ageing.payables_ageing);
    }
    // Days of sales still owed, to one decimal: receivables of 10,000 on sales of 300,000 give
    // 12.1667, which is scaled to 121.667, rounded to 122 and returned as 12.2. Zero or negative
    // sales give 0.
    out.accounting_ratios.receivable_turnover_days =
        sales > 0 ? std::round(total_receivables / sales * 365.0 * 10.0) / 10.0 : 0.0;

    if (items) {
        auto rows = stock_summary_of(*items);
        int64_t value_paise = 0;
        double quantity = 0.0;
        for (const auto& row : rows) {
            // Each row's value is already rounded, so adding paise makes the total equal the sum
            // of the rows listed. Items that stock_summary_of leaves out are missing from the
            // value, the count and the quantity alike.
            value_paise += to_paise(row.closing_val);
            quantity += row.closing_qty;
        }
        out.inventory_details.closing_stock_value = static_cast<double>(value_paise) / 100.0;
        out.inventory_details.total_items_count = static_cast<int64_t>(rows.size());
        out.inventory_details.total_quantity = money(quantity);
    }
    return out;
}

}  // namespace zelvora::reports_detail
