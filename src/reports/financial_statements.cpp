// Trial balance, profit and loss, balance sheet, ratios and cash flow.
#include <algorithm>
#include <cmath>

#include "db/sqlite.h"
#include "reports/statements.h"

namespace zelvora::reports_detail {

namespace {

// These name the two trial balance rows that have no ledger behind them; trial_balance_of adds
// them with a null source.
constexpr const char* kDiffGroup = "Suspense Account";
constexpr const char* kDiffLedger = "Diff. in Opening Balances";
constexpr const char* kStockGroup = "Stock-in-Hand";
constexpr const char* kStockLedger = "Opening Stock";

// The member pointer chooses which value is added, so one loop serves the opening, closing and
// year-opening values. No items give zero.
Money sum_items(const std::vector<ItemValuation>& items, Money ItemValuation::*field) {
    Money sum;
    for (const auto& i : items) sum += i.*field;
    return sum;
}

// The stock ledgers' balance at the end of the period, when the stock is
// kept in the books.
Money stock_in_books(const LedgerBook& book) { return book.total(StatementHead::Stock, &LedgerBalance::closing); }

// What the trial balance's openings leave over: the stored openings and
// the opening stock line do not add up to nothing.
Money opening_difference(const Basis& basis) { return basis.book.stored_openings + opening_stock_line(basis); }

}  // namespace

// The last test turns negative zero into plain zero: -0.004 rounds to -0.0, which would otherwise
// be shown with a minus sign.
double two_places(double value) {
    const double r = std::round(value * 100.0) / 100.0;
    return r == 0.0 ? 0.0 : r;
}

// Reads the whole book, without a role filter, and then the items for the same dates. An
// unreadable opening does not fail this call; it stays in the book, and a caller whose statement
// lists openings must test it.
Result<Basis> read_basis(sqlite3* db, int64_t company_id, const BookDates& dates, MonthlyMovements* monthly) {
    auto book = read_ledger_book(db, company_id, dates, {}, monthly);
    if (!book) return book.take_error();
    auto items = read_item_valuations(db, company_id, dates);
    if (!items) return items.take_error();
    return Basis{std::move(*book), std::move(*items)};
}

// Gives zero as soon as the stock ledgers carry a balance, because the stock then already stands
// among the ledger rows and a line from the items would count it twice.
Money opening_stock_line(const Basis& basis) {
    if (!stock_in_books(basis.book).is_zero()) return Money();
    return sum_items(basis.items, &ItemValuation::year_opening_value);
}

// When sources is given, it gets one entry per row, in the same order. The entries point into the
// basis's own ledgers, so they last only as long as the basis lives and its ledger list is
// unchanged.
TrialBalanceReport trial_balance_of(const Basis& basis, std::vector<const LedgerBalance*>* sources) {
    TrialBalanceReport report;
    Money debit, credit;
    auto add_row = [&](const LedgerBalance* from, const std::string& group, const std::string& ledger,
                       Money balance) {
        // A zero balance must leave before either list grows, or the rows and their sources would
        // fall out of step.
        if (balance.is_zero()) return;
        const Money dr = balance.is_negative() ? Money() : balance;
        const Money cr = balance.is_negative() ? -balance : Money();
        report.rows.push_back(TrialBalanceRow{group, ledger, dr.rupees(), cr.rupees()});
        if (sources) sources->push_back(from);
        debit += dr;
        credit += cr;
    };
    for (const auto& l : basis.book.ledgers) add_row(&l, l.group_name, l.name, l.closing);
    add_row(nullptr, kStockGroup, kStockLedger, opening_stock_line(basis));
    // The difference is entered with its sign turned, to offset what the openings leave over.
    // Stored openings of 100 debit with an opening stock of 50 leave 150 debit, so this row shows
    // 150 credit.
    add_row(nullptr, kDiffGroup, kDiffLedger, -opening_difference(basis));
    report.total_debit = debit.rupees();
    report.total_credit = credit.rupees();
    // The totals are compared as Money, before the conversion to rupees, so floating-point
    // rounding cannot make equal sides look different.
    report.is_balanced = debit == credit;
    return report;
}

// Works on debit-positive balances: expense heads add them and income heads subtract them, so both
// come out positive in the usual case. Stock ledgers are not among the heads added up here; stock
// enters through the opening and closing figures below.
PnLFigures pnl_of(const Basis& basis) {
    const LedgerBook& book = basis.book;
    const BookDates& d = book.dates;
    // A period that starts a year counts its income and expense ledgers
    // from nothing; one that starts within a year, from their balance then.
    const bool starts_year = d.from == d.year_start_of(d.from);
    PnLFigures f;
    for (const auto& l : book.ledgers) {
        if (!is_profit_and_loss_role(l.role)) continue;
        // Within a year the earlier balance is taken off. A sales ledger at -1000 before the
        // period and -1500 at its end gives -500, which adds 500 to sales.
        const Money dr = starts_year ? l.closing : l.closing - l.opening;
        switch (l.head) {
            case StatementHead::Sales: f.sales -= dr; break;
            case StatementHead::Purchases: f.purchases += dr; break;
            case StatementHead::DirectExpenses: f.direct_expenses += dr; break;
            case StatementHead::DirectIncomes: f.direct_incomes -= dr; break;
            case StatementHead::IndirectExpenses: f.indirect_expenses += dr; break;
            case StatementHead::IndirectIncomes: f.indirect_incomes -= dr; break;
            default: break;
        }
    }
    // At the start of a year the stock is what the stock ledgers carry, else
    // the items' value; within a year it is always the items' value then.
    const Money ledger_stock = stock_in_books(book);
    f.opening_stock = starts_year && !ledger_stock.is_zero() ? ledger_stock
                                                              : sum_items(basis.items, &ItemValuation::opening_value);
    // The closing stock comes from the items even when the stock ledgers supplied the opening
    // figure.
    f.closing_stock = sum_items(basis.items, &ItemValuation::closing_value);
    // With sales 1000, closing stock 200, purchases 700, opening stock 100 and direct expenses 50,
    // the gross profit is 1200 - 850 = 350. Indirect incomes of 20 and indirect expenses of 120
    // then leave a net profit of 250.
    f.gross_profit = (f.sales + f.closing_stock + f.direct_incomes) - (f.purchases + f.opening_stock + f.direct_expenses);
    f.net_profit = f.gross_profit + f.indirect_incomes - f.indirect_expenses;
    return f;
}

// Converts to rupees only after the profits have been worked out in Money, so no sum is taken over
// rounded doubles.
PnLReport to_report(const PnLFigures& f) {
    PnLReport r;
    r.opening_stock = f.opening_stock.rupees();
    r.purchases = f.purchases.rupees();
    r.direct_expenses = f.direct_expenses.rupees();
    r.sales = f.sales.rupees();
    r.closing_stock = f.closing_stock.rupees();
    r.direct_incomes = f.direct_incomes.rupees();
    r.gross_profit = f.gross_profit.rupees();
    r.indirect_expenses = f.indirect_expenses.rupees();
    r.indirect_incomes = f.indirect_incomes.rupees();
    r.net_profit = f.net_profit.rupees();
    return r;
}

// The basis must start at the first day of the year of the sheet's date, as year_to_date sets it.
// With a later start the net profit would cover only part of the year, while the ledger balances
// cover it all, and the two sides would no longer agree.
BalanceSheetReport balance_sheet_of(const Basis& ytd) {
    const PnLFigures pnl = pnl_of(ytd);
    Money capital, loans, current_liabilities, fixed_assets, investments, current_assets;
    // Every ledger counts with its balance at the sheet's date under the
    // head of its role, however deep it sits; income and expense ledgers
    // arrive through the net profit and stock ledgers through the closing
    // stock.
    for (const auto& l : ytd.book.ledgers) {
        const Money b = l.closing;  // debit-positive
        switch (l.head) {
            case StatementHead::Capital: capital -= b; break;
            case StatementHead::Loans: loans -= b; break;
            case StatementHead::CurrentLiabilities: current_liabilities -= b; break;
            case StatementHead::FixedAssets: fixed_assets += b; break;
            case StatementHead::Investments: investments += b; break;
            case StatementHead::CurrentAssets:
            case StatementHead::MiscAsset: current_assets += b; break;
            case StatementHead::EitherSide:
                // The sign picks the side ledger by ledger: a balance of -500 adds 500 to the
                // current liabilities, and one of 500 adds it to the current assets.
                if (b.is_negative()) current_liabilities -= b;
                else current_assets += b;
                break;
            default: break;
        }
    }
    // The difference in opening balances stands on the side that balances
    // the openings.
    const Money x = opening_difference(ytd);
    // Openings that leave 150 debit over add 150 to the liabilities; openings that leave 40 credit
    // over add 40 to the assets.
    if (x.is_negative()) current_assets -= x;
    else current_liabilities += x;
    // The items' closing value becomes part of the current assets here, which is why ratios_of
    // takes it out again for the quick ratio.
    current_assets += pnl.closing_stock;

    // The net profit counts on the liabilities side, so a loss makes this total smaller.
    const Money total_liabilities = capital + loans + current_liabilities + pnl.net_profit;
    const Money total_assets = fixed_assets + investments + current_assets;

    BalanceSheetReport r;
    r.capital_account = capital.rupees();
    r.loans_liability = loans.rupees();
    r.current_liabilities = current_liabilities.rupees();
    r.profit_and_loss = pnl.net_profit.rupees();
    r.total_liabilities = total_liabilities.rupees();
    r.fixed_assets = fixed_assets.rupees();
    r.investments = investments.rupees();
    r.current_assets = current_assets.rupees();
    r.total_assets = total_assets.rupees();
    // The difference is kept without a sign, so it tells how far the sides are apart but not which
    // is larger.
    r.difference = (total_liabilities - total_assets).abs().rupees();
    return r;
}

// Expects a profit and loss account and a balance sheet of the same dates. A ratio whose divisor
// fails its test is reported as 0.0, which looks the same as a ratio that is really zero.
RatioAnalysisReport ratios_of(const PnLReport& p, const BalanceSheetReport& b) {
    const double ca = b.current_assets, cl = b.current_liabilities;
    const double k = b.capital_account, l = b.loans_liability;
    const double s = p.sales;
    RatioAnalysisReport r;
    r.current_ratio = cl > 0 ? two_places(ca / cl) : 0.0;
    // Current assets of 500 with stock of 200 and liabilities of 150 give a current ratio of 3.33
    // and a quick ratio of 2. Stock larger than the current assets gives 0, not a negative ratio.
    r.quick_ratio = cl > 0 ? two_places(std::max(ca - p.closing_stock, 0.0) / cl) : 0.0;
    r.debt_equity_ratio = k > 0 ? two_places(l / k) : 0.0;
    // The test is for nonzero rather than positive, so the percentages are also worked out when
    // returns push the net sales below zero.
    r.gross_profit_pct = s != 0.0 ? two_places(p.gross_profit / s * 100.0) : 0.0;
    r.net_profit_pct = s != 0.0 ? two_places(p.net_profit / s * 100.0) : 0.0;
    r.working_capital = (Money::from_rupees(ca) - Money::from_rupees(cl)).rupees();
    // The capital employed is capital plus loans: a net profit of 250 on 2000 and 500 gives 10
    // percent.
    r.return_on_capital_employed_pct = k + l > 0 ? two_places(p.net_profit / (k + l) * 100.0) : 0.0;
    r.total_sales = s;
    r.total_purchases = p.purchases;
    const double average_stock = (p.opening_stock + p.closing_stock) * 0.5;
    // Divides purchases by the mean of the two stock figures: 700 over stocks of 100 and 200 gives
    // 700 / 150 = 4.67.
    r.inventory_turnover_ratio = average_stock > 0 ? two_places(p.purchases / average_stock) : 0.0;
    return r;
}

// Picks ledgers by role, so it works on a full book and on one filtered to cash and bank alike. A
// transfer of 100 from cash to bank adds 100 to both inflow and outflow and leaves the net flow
// unchanged.
CashFlowReport cash_flow_of(const LedgerBook& book) {
    Money opening, inflow, outflow, closing;
    for (const auto& l : book.ledgers) {
        if (!is_cash_or_bank_role(l.role)) continue;
        opening += l.opening;
        inflow += l.debit;
        outflow += l.credit;
        closing += l.closing;
    }
    CashFlowReport r;
    r.opening_cash_bank = opening.rupees();
    r.cash_inflow = inflow.rupees();
    r.cash_outflow = outflow.rupees();
    r.net_cash_flow = (inflow - outflow).rupees();
    r.closing_cash_bank = closing.rupees();
    return r;
}

namespace {

// The items' stored opening values, for a trial balance of the current
// year: the one stock figure it needs, without valuing any movement.
Result<std::vector<ItemValuation>> stored_item_openings(sqlite3* db, int64_t company_id) {
    // Fills in only the year-opening value and leaves the other fields at their defaults. That is
    // enough for trial_balance_of, but the profit and loss account would find no opening or
    // closing stock in these items.
    auto q = sqlite::Statement::prepare(db,
        "SELECT opening_qty, opening_rate, opening_val FROM stock_items WHERE company_id = ?1");
    if (!q) return q.take_error();
    q->bind_all(company_id);
    return sqlite::query_all<ItemValuation>(*q, [](sqlite::RowReader& r) {
        double qty = 0, rate = 0, value = 0;
        r >> qty >> rate >> value;
        ItemValuation item;
        item.year_opening_value = Money::from_rupees(opening_stock_value(qty, rate, value));
        return item;
    });
}

}  // namespace

Result<TrialBalanceReport> trial_balance(sqlite3* db, int64_t company_id, const ReportPeriod& period) {
    auto dates = resolve_dates(db, company_id, period);
    if (!dates) return dates.take_error();
    auto book = read_ledger_book(db, company_id, *dates);
    if (!book) return book.take_error();
    // This must come before the book is used: the ledger with the unreadable opening counts
    // without one, and the gap would show up as a difference in openings.
    if (book->unreadable_opening) return *book->unreadable_opening;
    // The stored item openings stand at the start of the current year, so they serve only when the
    // year of the last day is that year. For another year the items are valued from their
    // movements.
    auto items = dates->ytd_start == dates->anchor() ? stored_item_openings(db, company_id)
                                                      : read_item_valuations(db, company_id, *dates);
    if (!items) return items.take_error();
    // The basis is a temporary, so no sources are requested; pointers into it would dangle after
    // this statement.
    return trial_balance_of(Basis{std::move(*book), std::move(*items)});
}

// Reads the requested period itself rather than the year to date, and lets an unreadable opening
// pass without failing.
Result<PnLReport> pnl(sqlite3* db, int64_t company_id, const ReportPeriod& period) {
    auto dates = resolve_dates(db, company_id, period);
    if (!dates) return dates.take_error();
    auto basis = read_basis(db, company_id, *dates);
    if (!basis) return basis.take_error();
    return to_report(pnl_of(*basis));
}

Result<BalanceSheetReport> balance_sheet(sqlite3* db, int64_t company_id, const ReportPeriod& period) {
    auto dates = resolve_dates(db, company_id, period);
    if (!dates) return dates.take_error();
    // The requested first day does not limit the sheet. With a year starting in April, a request
    // for July to September is read from 1 April to 30 September.
    auto basis = read_basis(db, company_id, year_to_date(*dates));
    if (!basis) return basis.take_error();
    if (basis->book.unreadable_opening) return *basis->book.unreadable_opening;
    return balance_sheet_of(*basis);
}

Result<RatioAnalysisReport> ratio_analysis(sqlite3* db, int64_t company_id, const ReportPeriod& period) {
    auto dates = resolve_dates(db, company_id, period);
    if (!dates) return dates.take_error();
    auto basis = read_basis(db, company_id, year_to_date(*dates));
    if (!basis) return basis.take_error();
    if (basis->book.unreadable_opening) return *basis->book.unreadable_opening;
    // Both statements come from the same year-to-date basis, so the profit in the percentages is
    // the one the balance sheet shows, even if a shorter period was requested.
    return ratios_of(to_report(pnl_of(*basis)), balance_sheet_of(*basis));
}

Result<CashFlowReport> cash_flow(sqlite3* db, int64_t company_id, const ReportPeriod& period) {
    auto dates = resolve_dates(db, company_id, period);
    if (!dates) return dates.take_error();
    // The filter makes the book partial, with neither the other ledgers nor a reserves line. It
    // suits cash_flow_of but could not feed a trial balance or a balance sheet.
    auto book = read_ledger_book(db, company_id, *dates, is_cash_or_bank_role);
    if (!book) return book.take_error();
    return cash_flow_of(*book);
}

}  // namespace zelvora::reports_detail
