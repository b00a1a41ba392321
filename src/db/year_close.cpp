// Closing figures of a period (see year_close.h).
#include "db/year_close.h"

#include "db/sqlite.h"
#include "models/money.h"

namespace zelvora::db_detail {

using sqlite::RowReader;
using sqlite::Statement;

// Exact, case-sensitive match. read_year_close uses it both to find the reserves ledger and to
// keep such ledgers out of the stock total.
bool is_reserves_name(const std::string& name) { return name == "Reserves & Surplus" || name == "Retained Earnings"; }

namespace {

// Macros, so that the lists join the SQL by literal concatenation. A voucher type in neither list
// moves no stock quantity here.
#define INWARD_TYPES "('Purchase', 'Receipt Note', 'Credit Note', 'Rejections In', 'Material In')"
#define OUTWARD_TYPES "('Sales', 'Delivery Note', 'Debit Note', 'Rejections Out', 'Material Out')"
// ?1 company, ?2 first day of the closed year, ?3 first day of the new year.
#define IN_CLOSED_YEAR "v.company_id = ?1 AND v.date >= ?2 AND v.date < ?3"

Result<std::vector<LedgerYear>> read_ledger_year(sqlite3* db, int64_t company_id, const std::string& from,
                                                 const std::string& to) {
    // Movements are summed per ledger before the join, so entries never multiply a ledger's row,
    // and the left join keeps ledgers without entries at 0. The stock test covers the group itself
    // and its direct children; COALESCE turns the NULL from a group without a parent into 0.
    auto st = Statement::prepare(
        db,
        "SELECT l.id, l.name, g.name, g.nature, l.opening_balance, l.is_debit, COALESCE(m.movement, 0.0), "
        "COALESCE(g.name = 'Stock-in-Hand' OR g.parent_id IN "
        "(SELECT id FROM account_groups WHERE company_id = ?1 AND name = 'Stock-in-Hand'), 0) "
        "FROM ledgers l JOIN account_groups g ON g.id = l.group_id "
        "LEFT JOIN (SELECT e.ledger_id, SUM(CASE WHEN e.is_debit = 1 THEN e.amount ELSE -e.amount END) AS movement "
        "FROM voucher_entries e JOIN vouchers v ON v.id = e.voucher_id WHERE " IN_CLOSED_YEAR
        " GROUP BY e.ledger_id) m ON m.ledger_id = l.id "
        "WHERE l.company_id = ?1 ORDER BY l.id");
    if (!st.ok()) return st.take_error();
    st->bind_all(company_id, from, to);
    return sqlite::query_all<LedgerYear>(*st, [](RowReader& r) {
        LedgerYear l;
        std::optional<double> opening;
        std::optional<int64_t> side;
        double movement = 0.0;
        r >> l.id >> l.name >> l.group_name >> l.nature >> opening >> side >> movement >> l.is_stock;
        l.is_debit = side.value_or(1) == 1;
        const double o = opening.value_or(0.0);
        // Debit counts as positive: a credit opening of 500 with net debits of 200 gives -500 +
        // 200 = -300, a credit balance of 300.
        l.balance = (l.is_debit ? o : -o) + movement;
        return l;
    });
}

// Closing quantity and weighted-average rate of every stock item.
Result<std::vector<ItemYear>> read_item_year(sqlite3* db, int64_t company_id, const std::string& from,
                                             const std::string& to) {
    // Inward and outward sums are separate subqueries, since joining both sets of lines directly
    // would pair each inward line with each outward one and inflate the sums.
    auto st = Statement::prepare(
        db,
        "SELECT s.id, s.name, s.opening_qty, s.opening_rate, s.opening_val, COALESCE(i.qty, 0.0), COALESCE(i.amount, 0.0), "
        "COALESCE(o.qty, 0.0) FROM stock_items s "
        "LEFT JOIN (SELECT n.stock_item_id, SUM(n.quantity) AS qty, SUM(n.amount) AS amount "
        "FROM inventory_entries n JOIN vouchers v ON v.id = n.voucher_id WHERE " IN_CLOSED_YEAR
        " AND v.voucher_type IN " INWARD_TYPES " GROUP BY n.stock_item_id) i ON i.stock_item_id = s.id "
        "LEFT JOIN (SELECT n.stock_item_id, SUM(n.quantity) AS qty "
        "FROM inventory_entries n JOIN vouchers v ON v.id = n.voucher_id WHERE " IN_CLOSED_YEAR
        " AND v.voucher_type IN " OUTWARD_TYPES " GROUP BY n.stock_item_id) o ON o.stock_item_id = s.id "
        "WHERE s.company_id = ?1 ORDER BY s.id");
    if (!st.ok()) return st.take_error();
    st->bind_all(company_id, from, to);
    return sqlite::query_all<ItemYear>(*st, [](RowReader& r) {
        ItemYear item;
        std::optional<double> opening_qty, opening_rate, opening_val;
        double in_qty = 0, in_amount = 0, out_qty = 0;
        r >> item.id >> item.name >> opening_qty >> opening_rate >> opening_val >> in_qty >> in_amount >> out_qty;
        const double q0 = opening_qty.value_or(0.0), r0 = opening_rate.value_or(0.0);
        const double closing = q0 + in_qty - out_qty;
        // Issues beyond the stock held end at zero: 10 + 5 - 20 = -5 becomes 0.
        item.qty = closing < 0 ? 0.0 : closing;
        // Opening and inward figures alone go in; outward quantities do not affect the rate.
        item.rate = weighted_average_rate(q0, r0, opening_val.value_or(0.0), in_qty, in_amount);
        return item;
    });
}

}  // namespace

double YearClose::carried_closing(const LedgerYear& l) const {
    if (stock_ledger) {
        // Compares addresses, not ids, so the argument must be an element of this object's own
        // `ledgers`; a copy of the stock ledger would fall through to 0.
        if (&l == &ledgers[*stock_ledger]) return closing_stock;
        if (l.is_stock) return 0.0;
    }
    return l.balance;
}

Result<YearClose> read_year_close(sqlite3* db, int64_t company_id, const std::string& from, const std::string& to) {
    YearClose out;
    auto ledgers = read_ledger_year(db, company_id, from, to);
    if (!ledgers.ok()) return ledgers.take_error();
    auto items = read_item_year(db, company_id, from, to);
    if (!items.ok()) return items.take_error();
    out.ledgers = std::move(*ledgers);
    out.items = std::move(*items);

    // Income balances are normally negative, so subtracting makes a profit positive: sales of
    // -1000 and expenses of 600 give 400.
    for (const auto& l : out.ledgers)
        if (l.nature == "Income" || l.nature == "Expenses") out.net_profit -= l.balance;

    // Stock kept in the books: its ledgers carry the items' closing value,
    // and the change in value since the opening is part of the result (as
    // the profit and loss statement counts it), so the openings balance.
    for (const auto& item : out.items) out.closing_stock += round2(item.qty * item.rate);
    double stock_in_books = 0.0;
    for (size_t i = 0; i < out.ledgers.size(); ++i) {
        const auto& l = out.ledgers[i];
        // Income and expense ledgers are already in net_profit and would count twice here.
        if (!l.is_stock || l.nature == "Income" || l.nature == "Expenses" || is_reserves_name(l.name)) continue;
        if (!out.stock_ledger) out.stock_ledger = i;
        stock_in_books += l.balance;
    }
    // With 200 in the stock ledgers and items worth 300, profit rises by 100, the credit that
    // matches the extra debit the stock ledger will carry. Without a stock ledger the item value
    // stays out of the result.
    if (out.stock_ledger) out.net_profit += out.closing_stock - stock_in_books;

    for (size_t i = 0; i < out.ledgers.size(); ++i)
        if (is_reserves_name(out.ledgers[i].name)) {
            out.reserves = i;
            break;
        }
    return out;
}

}  // namespace zelvora::db_detail
