/*
 * Looks up the closing balance of each requested ledger and the closing quantity of each requested
 * item in a single hold of the connection. Each kind has one prepared statement, which is reset
 * and bound again for every id, and the results keep the order of the ids, duplicates included.
 * The first id that fails ends the whole read with its error, so a caller gets complete lists or
 * none.
 */
#include "reports/current_balances.h"

#include "db/sqlite.h"

namespace zelvora {

namespace {

// The same bounds and voucher kinds as the trial balance and the stock
// summary: the company's current financial year onward.
#define YEAR_START "(SELECT financial_year_from FROM companies WHERE id = ?1)"
// The sign of a quantity comes from the voucher type. A type in neither list falls to the ELSE 0
// of kItemSql and leaves the stock as it is.
#define INWARD "'Purchase', 'Receipt Note', 'Credit Note', 'Rejections In', 'Material In'"
#define OUTWARD "'Sales', 'Delivery Note', 'Debit Note', 'Rejections Out', 'Material Out'"

// Whole paise summed as integers, so that many entries add up exactly.
constexpr const char* kLedgerSql =
    "SELECT l.name, CAST(ROUND(l.opening_balance * 100) AS INTEGER), l.is_debit, "
    "(SELECT TOTAL(CASE WHEN e.is_debit = 1 THEN CAST(ROUND(e.amount * 100) AS INTEGER) "
    "                   ELSE -CAST(ROUND(e.amount * 100) AS INTEGER) END) "
    " FROM voucher_entries e JOIN vouchers v ON v.id = e.voucher_id "
    " WHERE e.ledger_id = l.id AND v.company_id = ?1 AND v.date >= " YEAR_START ") "
    "FROM ledgers l WHERE l.company_id = ?1 AND l.id = ?2";

// TOTAL gives 0.0 where SUM would give NULL, so an item without entries reads as no movement. A
// NULL year start makes the date test fail for every row, which leaves the opening quantity alone.
constexpr const char* kItemSql =
    "SELECT s.name, s.opening_qty, "
    "(SELECT TOTAL(CASE WHEN v.voucher_type IN (" INWARD ") THEN ie.quantity "
    "                   WHEN v.voucher_type IN (" OUTWARD ") THEN -ie.quantity ELSE 0 END) "
    " FROM inventory_entries ie JOIN vouchers v ON v.id = ie.voucher_id "
    " WHERE ie.stock_item_id = s.id AND v.company_id = ?1 AND v.date >= " YEAR_START ") "
    "FROM stock_items s WHERE s.company_id = ?1 AND s.id = ?2";

#undef YEAR_START
#undef INWARD
#undef OUTWARD

// Expects a statement prepared from kLedgerSql, since the columns are read by position. The reset
// must come before the binding, because SQLite refuses to bind a statement that is still in the
// middle of a run.
Result<LedgerCurrentBalance> ledger_balance(sqlite::Statement& q, int64_t company_id, int64_t ledger_id) {
    q.reset();
    q.bind_all(company_id, ledger_id);
    auto row = q.step();
    if (!row) return row.take_error();
    // The query asks for company and id together, so another company's ledger ends here just like
    // an id that does not exist.
    if (!*row) return fail("Ledger " + std::to_string(ledger_id) + " is not one of this company's ledgers");
    LedgerCurrentBalance out;
    out.ledger_id = ledger_id;
    int64_t opening = 0, is_debit = 0;
    double moves = 0;
    sqlite::RowReader r(q);
    r >> out.name >> opening >> is_debit >> moves;
    if (!r.ok()) return r.status().take_error();
    // The opening is stored with a separate side. An opening of 500.00 on the credit side becomes
    // -50000 paise, and net debit entries of 20000 then give -30000, a credit balance of 300.00.
    const Money opening_signed = Money::from_paise(is_debit != 0 ? opening : -opening);
    // TOTAL returns a floating-point number even for integers. The cast loses nothing here, as
    // whole paise are exact in a double up to 2^53.
    out.balance = opening_signed + Money::from_paise(static_cast<int64_t>(moves));
    return out;
}

Result<ItemCurrentStock> item_stock(sqlite::Statement& q, int64_t company_id, int64_t item_id) {
    q.reset();
    q.bind_all(company_id, item_id);
    auto row = q.step();
    if (!row) return row.take_error();
    if (!*row) return fail("Stock item " + std::to_string(item_id) + " is not one of this company's stock items");
    ItemCurrentStock out;
    out.stock_item_id = item_id;
    double opening = 0, moves = 0;
    sqlite::RowReader r(q);
    r >> out.name >> opening >> moves;
    if (!r.ok()) return r.status().take_error();
    const double closing = opening + moves;
    // An opening of 5 with movements of -8 is reported as 0, not -3.
    out.closing_qty = closing > 0 ? closing : 0.0;
    return out;
}

}  // namespace

Result<CurrentBalances> read_current_balances(Database& db, int64_t company_id,
                                              const std::vector<int64_t>& ledger_ids,
                                              const std::vector<int64_t>& item_ids) {
    return db.with_connection([&](sqlite3* conn) -> Result<CurrentBalances> {
        CurrentBalances out;
        // An empty list skips its statement altogether and leaves its half of the result empty.
        if (!ledger_ids.empty()) {
            auto q = sqlite::Statement::prepare(conn, kLedgerSql);
            if (!q) return q.take_error();
            for (int64_t id : ledger_ids) {
                auto one = ledger_balance(*q, company_id, id);
                if (!one) return one.take_error();
                out.ledgers.push_back(std::move(*one));
            }
        }
        if (!item_ids.empty()) {
            auto q = sqlite::Statement::prepare(conn, kItemSql);
            if (!q) return q.take_error();
            for (int64_t id : item_ids) {
                auto one = item_stock(*q, company_id, id);
                if (!one) return one.take_error();
                out.items.push_back(std::move(*one));
            }
        }
        return out;
    });
}

}  // namespace zelvora
