// Closing figures of a period (see year_close.h).
#include "db/year_close.h"

#include "db/group_roles.h"

#include <algorithm>

#include "db/sqlite.h"
#include "models/voucher_kinds.h"

namespace zelvora::db_detail {

using sqlite::RowReader;
using sqlite::Statement;

// The match is exact and case-sensitive. read_year_close uses it both to pick the reserves ledger
// and to keep a ledger of that name out of the stock totals.
bool is_reserves_name(const std::string& name) { return name == "Reserves & Surplus" || name == "Retained Earnings"; }

namespace {

// These lists and IN_PERIOD are macros because adjacent string literals join into one SQL text.
// IN_PERIOD also needs the vouchers table to be aliased v in each query that uses it.
#define INWARD_TYPES "('Purchase', 'Receipt Note', 'Credit Note', 'Rejections In', 'Material In')"
#define OUTWARD_TYPES "('Sales', 'Delivery Note', 'Debit Note', 'Rejections Out', 'Material Out')"
// ?1 company, ?2 first day of the period, ?3 its last day.
#define IN_PERIOD "v.company_id = ?1 AND v.date BETWEEN ?2 AND ?3"

// Movements are summed per ledger in a subquery, so each ledger yields one row. The left joins
// keep ledgers that have no group or no entries in the period; their movement is then zero.
Result<std::vector<LedgerYear>> read_ledger_year(sqlite3* db, int64_t company_id, const GroupRoles& roles,
                                                 const std::string& from, const std::string& last) {
    const std::string sql =
        std::string("SELECT l.id, l.name, l.group_id, COALESCE(g.name, ''), l.opening_balance, l.is_debit, "
                    "COALESCE(m.movement, 0.0) "
                    "FROM ledgers l LEFT JOIN account_groups g ON g.id = l.group_id "
                    "LEFT JOIN (SELECT e.ledger_id, TOTAL(CASE WHEN e.is_debit = 1 THEN e.amount ELSE -e.amount END) "
                    "AS movement FROM voucher_entries e JOIN vouchers v ON v.id = e.voucher_id WHERE " IN_PERIOD
                    " AND ") +
        kAccountingVoucherSql + " GROUP BY e.ledger_id) m ON m.ledger_id = l.id WHERE l.company_id = ?1 ORDER BY l.id";
    auto st = Statement::prepare(db, sql.c_str());
    if (!st.ok()) return st.take_error();
    st->bind_all(company_id, from, last);
    return sqlite::query_all<LedgerYear>(*st, [&](RowReader& r) {
        LedgerYear l;
        int64_t group_id = 0;
        std::string group_name;
        std::optional<double> opening;
        std::optional<int64_t> side;
        Money movement;
        r >> l.id >> l.name >> group_id >> group_name >> opening >> side >> movement;
        l.role = roles.role_of(group_id, group_name);
        // The opening is stored as an amount plus a side, and a missing side counts as debit. An
        // opening of 500 on the credit side with a net debit movement of 200 gives -500 + 200 =
        // -300, a credit balance of 300.
        const Money o = Money::from_rupees(opening.value_or(0.0));
        l.balance = (side.value_or(1) == 1 ? o : -o) + movement;
        return l;
    });
}

// Closing quantity and weighted-average rate of every stock item, and its
// stored opening value.
struct ItemRead {
    ItemYear item;
    // Needed only for the total that read_year_close falls back on when the stock ledgers carry
    // nothing, so it stays out of ItemYear.
    Money opening_value;
};

// Inward and outward lines are summed in separate subqueries; joining both sets of lines directly
// to the item would multiply the rows and inflate the sums.
Result<std::vector<ItemRead>> read_item_year(sqlite3* db, int64_t company_id, const std::string& from,
                                             const std::string& last) {
    auto st = Statement::prepare(
        db,
        "SELECT s.id, s.name, s.opening_qty, s.opening_rate, s.opening_val, COALESCE(i.qty, 0.0), COALESCE(i.amount, 0.0), "
        "COALESCE(o.qty, 0.0) FROM stock_items s "
        "LEFT JOIN (SELECT n.stock_item_id, TOTAL(n.quantity) AS qty, TOTAL(n.amount) AS amount "
        "FROM inventory_entries n JOIN vouchers v ON v.id = n.voucher_id WHERE " IN_PERIOD
        " AND v.voucher_type IN " INWARD_TYPES " GROUP BY n.stock_item_id) i ON i.stock_item_id = s.id "
        "LEFT JOIN (SELECT n.stock_item_id, TOTAL(n.quantity) AS qty "
        "FROM inventory_entries n JOIN vouchers v ON v.id = n.voucher_id WHERE " IN_PERIOD
        " AND v.voucher_type IN " OUTWARD_TYPES " GROUP BY n.stock_item_id) o ON o.stock_item_id = s.id "
        "WHERE s.company_id = ?1 ORDER BY s.id");
    if (!st.ok()) return st.take_error();
    st->bind_all(company_id, from, last);
    return sqlite::query_all<ItemRead>(*st, [](RowReader& r) {
        ItemRead read;
        ItemYear& item = read.item;
        std::optional<double> opening_qty, opening_rate, opening_val;
        double in_qty = 0, in_amount = 0, out_qty = 0;
        r >> item.id >> item.name >> opening_qty >> opening_rate >> opening_val >> in_qty >> in_amount >> out_qty;
        const double q0 = opening_qty.value_or(0.0), r0 = opening_rate.value_or(0.0), v0 = opening_val.value_or(0.0);
        // Issues beyond the available stock close at zero, not below: 10 opening + 5 in - 20 out
        // gives 0, and so a closing value of 0.
        item.qty = std::max(q0 + in_qty - out_qty, 0.0);
        // Outward quantity is not passed in: issues reduce the quantity but leave the average rate
        // alone.
        item.rate = weighted_average_rate(q0, r0, v0, in_qty, in_amount);
        item.value = Money::from_rupees(item.qty * item.rate);
        read.opening_value = Money::from_rupees(opening_stock_value(q0, r0, v0));
        return read;
    });
}

}  // namespace

// Profit and loss ledgers are tested first, so they carry nothing whatever the stock ledgers hold.
// Without a stock ledger, the remaining ledgers keep their own balance.
Money YearClose::carried_closing(const LedgerYear& l) const {
    if (l.closes_into_profit()) return Money();
    if (stock_ledger) {
        // The match is by address, so the argument must be an element of this object's own
        // ledgers. A copy of the stock ledger would miss here and carry zero.
        if (&l == &ledgers[*stock_ledger]) return closing_stock;
        if (l.is_stock()) return Money();
    }
    return l.balance;
}

Result<YearClose> read_year_close(sqlite3* db, int64_t company_id, Date from, Date last) {
    YearClose out;
    // Roles come first because read_ledger_year classifies each ledger with them. A failure in any
    // of the three reads returns before any figures are totalled.
    auto roles = read_group_roles(db, company_id);
    if (!roles.ok()) return roles.take_error();
    auto ledgers = read_ledger_year(db, company_id, *roles, from.iso(), last.iso());
    if (!ledgers.ok()) return ledgers.take_error();
    auto items = read_item_year(db, company_id, from.iso(), last.iso());
    if (!items.ok()) return items.take_error();
    out.ledgers = std::move(*ledgers);

    Money opening_items;
    for (auto& read : *items) {
        out.closing_stock += read.item.value;
        opening_items += read.opening_value;
        out.items.push_back(std::move(read.item));
    }
    Money income_and_expenses, stock_in_books;
    // The chosen ledgers are kept as positions, not pointers, so they still hold when the result
    // is copied. Rows come in id order, so the first match has the lowest id.
    for (size_t i = 0; i < out.ledgers.size(); ++i) {
        const auto& l = out.ledgers[i];
        if (l.closes_into_profit()) income_and_expenses += l.balance;
        if (l.is_stock() && !is_reserves_name(l.name)) {
            if (!out.stock_ledger) out.stock_ledger = i;
            stock_in_books += l.balance;
        }
        if (!out.reserves && is_reserves_name(l.name)) out.reserves = i;
    }
    // The opening stock is what the stock ledgers carry when they carry it,
    // else the items' opening values; either way the closing stock stands
    // against it, as in the profit and loss account.
    const Money opening_stock = stock_in_books.is_zero() ? opening_items : stock_in_books;
    // Balances are debit-positive, so negating their sum gives income less expenses. With sales of
    // -1000, expenses of 700, closing stock 150 and opening stock 100, the result is 300 + 150 -
    // 100 = 350; a loss comes out negative.
    out.net_profit = -income_and_expenses + out.closing_stock - opening_stock;
    return out;
}

}  // namespace zelvora::db_detail
