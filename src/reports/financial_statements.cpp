// Trial balance, profit and loss, balance sheet, ratios and cash flow.
#include <algorithm>
#include <cmath>

#include "db/sqlite.h"
#include "reports/statements.h"

namespace zelvora::reports_detail {

namespace {

// Derives the statements from a ledger book and item valuations that have already been read. The
// functions ending in _of hold the arithmetic, and the entry points below them read the books,
// pass on the first error and call them. Profit and loss comes first, because the balance sheet
// needs its closing stock and net profit, and the ratios need both reports. Sums stay unrounded
// until a report is filled, except in the trial balance, whose rows are rounded before they are
// totalled. Amounts within this tolerance, a tenth of a paisa, count as zero.
constexpr double kNoBalance = 0.001;

bool is_stock(const Heading& h) { return h.head == Head::Stock; }

}  // namespace

// Nets each ledger to a single debit or credit row. When sources is given, it receives one pointer
// per row in the same order; these point into book.ledgers, so the book must outlive them and its
// ledgers must not be moved or resized meanwhile.
TrialBalanceReport trial_balance_of(const LedgerBook& book,
                                    std::vector<const LedgerBalance*>* sources) {
    TrialBalanceReport report;
    int64_t debit_paise = 0;
    int64_t credit_paise = 0;
    auto add_row = [&](const LedgerBalance* from, const std::string& group, const std::string& ledger,
                       double debit, double credit) {
        report.rows.push_back(TrialBalanceRow{group, ledger, debit, credit});
        if (sources) sources->push_back(from);
        debit_paise += to_paise(debit);
        credit_paise += to_paise(credit);
    };
    for (const auto& l : book.ledgers) {
        double d = l.total_debit();
        double c = l.total_credit();
        // Compares total debits with total credits, so a ledger that was active but nets to
        // nothing gets no row.
        if (std::fabs(d - c) <= kNoBalance) continue;
        if (d >= c)
            add_row(&l, l.group_name, l.name, money(d - c), 0.0);
        else
            add_row(&l, l.group_name, l.name, 0.0, money(c - d));
    }
    // The row goes on the side that is short. Debit openings of 1,000 against credit openings of
    // 900 give x = 100 and a credit row of 100.
    double x = book.debit_openings - book.credit_openings;
    if (std::fabs(x) > kNoBalance) {
        if (x > 0)
            add_row(nullptr, "Branch / Suspense", "Diff. in Opening Balances", 0.0, money(x));
        else
            add_row(nullptr, "Branch / Suspense", "Diff. in Opening Balances", money(-x), 0.0);
    }
    // Rows are whole paise, so the totals are summed and compared in paise:
    // a paisa of difference is never lost to floating-point error.
    report.total_debit = static_cast<double>(debit_paise) / 100.0;
    report.total_credit = static_cast<double>(credit_paise) / 100.0;
    report.is_balanced = debit_paise == credit_paise;
    return report;
}

// Takes income and expenses from the year's movements alone, without the ledgers' openings, and
// returns unrounded figures. The stock ledgers are queried separately, so this can fail even when
// the book and the items were read.
Result<PnLFigures> pnl_of(sqlite3* db, int64_t company_id, const LedgerBook& book,
                          const std::vector<ItemValuation>& items) {
    PnLFigures f;
    for (const auto& l : book.ledgers) {
        // Net debit for the year. Income heads subtract it to come out positive: sales with 500
        // credited and 20 debited give dr = -480 and add 480. Expense heads add it as it is.
        double dr = l.year_debit - l.year_credit;
        switch (l.heading.head) {
            case Head::Sales: f.sales -= dr; break;
            case Head::Purchases: f.purchases += dr; break;
            case Head::DirectExpenses: f.direct_expenses += dr; break;
            case Head::DirectIncomes: f.direct_incomes -= dr; break;
            case Head::IndirectExpenses: f.indirect_expenses += dr; break;
            case Head::IndirectIncomes: f.indirect_incomes -= dr; break;
            default: break;
        }
    }

    // Opening stock: the stock ledgers' balance (openings and entries of any
    // date); when they carry none, the stock items' opening values.
    auto stock_groups = book.groups.groups_where(is_stock);
    auto ledger_stock = read_ledger_group_total(db, company_id, stock_groups);
    if (!ledger_stock) return ledger_stock.take_error();
    // Only one of the two sources is used, never their sum, since adding both would count the
    // opening stock twice.
    if (std::fabs(*ledger_stock) > kNoBalance) {
        f.opening_stock = *ledger_stock;
    } else {
        auto q = sqlite::Statement::prepare(db, "SELECT TOTAL(opening_val) FROM stock_items WHERE company_id = ?1");
        if (!q) return q.take_error();
        q->bind_all(company_id);
        auto items_total = sqlite::query_one<double>(*q, [](sqlite::RowReader& r) {
            double v = 0;
            r >> v;
            return v;
        });
        if (!items_total) return items_total.take_error();
        f.opening_stock = *items_total;
    }

    // Closing stock comes from the item valuations even when the opening stock came from ledgers.
    for (const auto& item : items) f.closing_stock += item.value();

    // With sales 1,000, closing stock 300, purchases 700, opening stock 200 and direct expenses
    // 50, gross profit is 1,300 - 950 = 350. Indirect incomes of 10 and indirect expenses of 110
    // then leave a net profit of 250.
    f.gross_profit = (f.sales + f.closing_stock + f.direct_incomes) -
                     (f.purchases + f.opening_stock + f.direct_expenses);
    f.net_profit = f.gross_profit + f.indirect_incomes - f.indirect_expenses;
    return f;
}

// Rounds every figure by itself from the exact value. Profits are not recomputed from rounded
// parts, so they can differ by a paisa or so from a sum of the printed lines.
PnLReport rounded(const PnLFigures& f) {
    PnLReport r;
    r.opening_stock = money(f.opening_stock);
    r.purchases = money(f.purchases);
    r.direct_expenses = money(f.direct_expenses);
    r.sales = money(f.sales);
    r.closing_stock = money(f.closing_stock);
    r.direct_incomes = money(f.direct_incomes);
    r.gross_profit = money(f.gross_profit);
    r.indirect_expenses = money(f.indirect_expenses);
    r.indirect_incomes = money(f.indirect_incomes);
    r.net_profit = money(f.net_profit);
    return r;
}

// Liability heads subtract the debit-positive balance so that credit balances show as positive;
// asset heads add it.
BalanceSheetReport balance_sheet_of(const LedgerBook& book, const PnLFigures& pnl) {
    double capital = 0, loans = 0, current_liabilities = 0;
    double fixed_assets = 0, investments = 0, current_assets = 0;
    // Every ledger counts with its unrounded balance under the heading of
    // its nearest recognised group, however deep it sits; revenue ledgers
    // arrive through the net profit and stock ledgers through the closing
    // stock.
    for (const auto& l : book.ledgers) {
        double b = l.balance();  // debit-positive
        switch (l.heading.head) {
            case Head::Capital: capital -= b; break;
            case Head::Loans: loans -= b; break;
            case Head::CurrentLiabilities: current_liabilities -= b; break;
            case Head::FixedAssets: fixed_assets += b; break;
            case Head::Investments: investments += b; break;
            case Head::CurrentAssets: current_assets += b; break;
            case Head::EitherSide:
                // A balance of -50 adds 50 to the liabilities and one of 50 adds 50 to the assets.
                // The side is chosen for each ledger, so balances of opposite sign do not cancel
                // out.
                if (b < 0) current_liabilities -= b; else current_assets += b;
                break;
            default: break;
        }
    }
    // The difference in opening balances stands on the side that balances
    // the openings.
    double x = book.debit_openings - book.credit_openings;
    // An excess of 100 in debit openings adds 100 to the liabilities; an excess of 40 in credit
    // openings makes x = -40 and adds 40 to the assets. This is the same side that
    // trial_balance_of gives its difference row.
    if (x > 0) current_liabilities += x; else current_assets -= x;
    current_assets += pnl.closing_stock;

    double total_liabilities = capital + loans + current_liabilities + pnl.net_profit;
    double total_assets = fixed_assets + investments + current_assets;

    BalanceSheetReport r;
    r.capital_account = money(capital);
    r.loans_liability = money(loans);
    r.current_liabilities = money(current_liabilities);
    r.profit_and_loss = money(pnl.net_profit);
    r.total_liabilities = money(total_liabilities);
    r.fixed_assets = money(fixed_assets);
    r.investments = money(investments);
    r.current_assets = money(current_assets);
    r.total_assets = money(total_assets);
    // Taken from the unrounded totals and without a sign, so it shows the size of a mismatch but
    // not which side is larger. A mismatch is reported as a figure and not as an error.
    r.difference = money(std::fabs(total_liabilities - total_assets));
    return r;
}

// A ratio whose divisor is zero or negative is returned as 0, which keeps infinities and NaN out
// of the report. The two profit percentages test the size of sales instead, so they are still
// worked out when sales are negative.
RatioAnalysisReport ratios_of(const PnLReport& p, const BalanceSheetReport& b) {
    const double ca = b.current_assets, cl = b.current_liabilities;
    const double k = b.capital_account, l = b.loans_liability;
    const double s = p.sales;
    RatioAnalysisReport r;
    r.current_ratio = cl > 0 ? money(ca / cl) : 0.0;
    // Closing stock is part of current assets and is taken out again here: assets of 500, stock of
    // 200 and liabilities of 150 give 2.00. Other negative balances can push the assets below the
    // stock, and the result then stops at 0.
    r.quick_ratio = cl > 0 ? money(std::max(ca - p.closing_stock, 0.0) / cl) : 0.0;
    r.debt_equity_ratio = k > 0 ? money(l / k) : 0.0;
    r.gross_profit_pct = std::fabs(s) > kNoBalance ? money(p.gross_profit / s * 100.0) : 0.0;
    r.net_profit_pct = std::fabs(s) > kNoBalance ? money(p.net_profit / s * 100.0) : 0.0;
    r.working_capital = money(ca - cl);
    r.return_on_capital_employed_pct = k + l > 0 ? money(p.net_profit / (k + l) * 100.0) : 0.0;
    r.total_sales = s;
    r.total_purchases = p.purchases;
    // Opening stock of 200 and closing stock of 300 average 250, so purchases of 700 give a
    // turnover of 2.80.
    double average_stock = (p.opening_stock + p.closing_stock) * 0.5;
    r.inventory_turnover_ratio = average_stock > 0 ? money(p.purchases / average_stock) : 0.0;
    return r;
}

// Adds gross movements, so a transfer between two bank ledgers raises inflow and outflow by the
// same amount and leaves the net unchanged. Ledgers flagged only as bank overdraft are not
// counted.
CashFlowReport cash_flow_of(const LedgerBook& book) {
    double opening = 0, inflow = 0, outflow = 0;
    for (const auto& l : book.ledgers) {
        if (!l.heading.cash_or_bank) continue;
        opening += l.opening_debit ? l.opening : -l.opening;
        inflow += l.year_debit;
        outflow += l.year_credit;
    }
    CashFlowReport r;
    r.opening_cash_bank = money(opening);
    r.cash_inflow = money(inflow);
    r.cash_outflow = money(outflow);
    r.net_cash_flow = money(inflow - outflow);
    r.closing_cash_bank = money(opening + inflow - outflow);
    return r;
}

Result<TrialBalanceReport> trial_balance(sqlite3* db, int64_t company_id) {
    auto book = read_ledger_book(db, company_id);
    if (!book) return book.take_error();
    if (book->unreadable_opening) return *book->unreadable_opening;
    return trial_balance_of(*book);
}

namespace {

// Keeps the book beside the figures drawn from it, so the balance sheet and the ratios use the
// same read as the profit.
struct PnLBasis {
    LedgerBook book;
    PnLFigures figures;
};

Result<PnLBasis> pnl_basis(sqlite3* db, int64_t company_id) {
    auto book = read_ledger_book(db, company_id);
    if (!book) return book.take_error();
    auto items = read_item_valuations(db, company_id);
    if (!items) return items.take_error();
    auto figures = pnl_of(db, company_id, *book, *items);
    if (!figures) return figures.take_error();
    // The book is moved out last, after pnl_of has finished with it.
    return PnLBasis{std::move(*book), *figures};
}

}  // namespace

Result<PnLReport> pnl(sqlite3* db, int64_t company_id) {
    auto basis = pnl_basis(db, company_id);
    if (!basis) return basis.take_error();
    return rounded(basis->figures);
}

Result<BalanceSheetReport> balance_sheet(sqlite3* db, int64_t company_id) {
    auto basis = pnl_basis(db, company_id);
    if (!basis) return basis.take_error();
    if (basis->book.unreadable_opening) return *basis->book.unreadable_opening;
    return balance_sheet_of(basis->book, basis->figures);
}

Result<RatioAnalysisReport> ratio_analysis(sqlite3* db, int64_t company_id) {
    auto basis = pnl_basis(db, company_id);
    if (!basis) return basis.take_error();
    if (basis->book.unreadable_opening) return *basis->book.unreadable_opening;
    return ratios_of(rounded(basis->figures), balance_sheet_of(basis->book, basis->figures));
}

// Reads only the cash and bank groups instead of the whole book, and cannot return an error. The
// opening and the movements are read independently: if one read fails, its figures stay 0 and the
// other still counts towards the closing balance.
CashFlowReport cash_flow(sqlite3* db, int64_t company_id) {
    double opening = 0, inflow = 0, outflow = 0;
    // Without the group tree no ledger can be told to be cash or bank, so
    // every figure counts as 0.
    if (auto groups = read_group_tree(db, company_id)) {
        auto ids = groups->groups_where([](const Heading& h) { return h.cash_or_bank; });
        if (auto o = read_signed_openings(db, company_id, ids)) opening = *o;
        if (auto m = read_year_movement(db, company_id, ids)) {
            inflow = m->debit;
            outflow = m->credit;
        }
    }
    CashFlowReport r;
    r.opening_cash_bank = money(opening);
    r.cash_inflow = money(inflow);
    r.cash_outflow = money(outflow);
    r.net_cash_flow = money(inflow - outflow);
    r.closing_cash_bank = money(opening + inflow - outflow);
    return r;
}

}  // namespace zelvora::reports_detail
