// Financial-year rollover and company resets.
//
// The rollover closes one year into the next: the year is the company's
// financial-year start up to (not including) 1 April of the following
// year. Vouchers dated from that day on already belong to the new year and
// stay out of every figure carried into its openings; the reports count
// them on top of the openings.
#include <charconv>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "db/database.h"
#include "db/default_chart.h"
#include "db/sqlite.h"
#include "models/money.h"

namespace zelvora {

namespace {

using sqlite::RowReader;
using sqlite::Statement;

// Used when the stored start gives no usable year; the rollover then closes up to 1 April 2027.
constexpr int64_t kDefaultClosedYear = 2026;

// The year of a financial-year start: the text before its first hyphen as
// a signed 32-bit number (a leading plus allowed), else the default year.
int64_t closed_year_of(const std::string& from) {
    std::string_view text(from);
    text = text.substr(0, text.find('-'));
    // std::from_chars does not accept a leading plus, so one is dropped first. A second plus fails
    // the digit test below.
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    if (text.empty() || text.front() < '0' || text.front() > '9') return kDefaultClosedYear;
    int32_t year = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), year);
    // Checking `end` refuses trailing text such as "2026x", which from_chars alone would accept as
    // 2026; `ec` catches numbers too large for 32 bits.
    if (ec != std::errc() || end != text.data() + text.size()) return kDefaultClosedYear;
    return year;
}

// Must keep recognising the ledger name that the rollover inserts, or the next rollover would not
// find that ledger and would add another.
bool is_reserves_name(const std::string& name) { return name == "Reserves & Surplus" || name == "Retained Earnings"; }

// The two lists decide which vouchers raise and which lower an item's closing quantity. A type in
// neither list leaves stock unchanged, and one placed in both would count on both sides.
#define INWARD_TYPES "('Purchase', 'Receipt Note', 'Credit Note', 'Rejections In', 'Material In')"
#define OUTWARD_TYPES "('Sales', 'Delivery Note', 'Debit Note', 'Rejections Out', 'Material Out')"
// ?1 company, ?2 first day of the closed year, ?3 first day of the new year.
#define IN_CLOSED_YEAR "v.company_id = ?1 AND v.date >= ?2 AND v.date < ?3"

// The rollover keeps pointers to elements of the vector of these rows, so that vector must not
// grow, shrink or be reordered once they are taken.
struct LedgerYear {
    int64_t id = 0;
    std::string name;
    std::string nature;
    double balance = 0.0;  // debit-positive: opening and the closed year's movements
    bool is_debit = true;  // side of the stored opening
    bool is_stock = false;
};

// The rate stays unrounded so that quantity times rate is rounded once, as a value, and not built
// on an already rounded rate.
struct ItemYear {
    int64_t id = 0;
    double qty = 0.0;
    double rate = 0.0;  // unrounded
};

Result<std::vector<LedgerYear>> read_ledger_year(sqlite3* db, int64_t company_id, const std::string& from,
                                                 const std::string& to) {
    // The date limits sit inside the subquery, so a ledger with no voucher in the year still comes
    // back, with movement 0. Putting them in the outer WHERE would drop such ledgers and their
    // openings would never be rewritten.
    auto st = Statement::prepare(
        db,
        "SELECT l.id, l.name, g.nature, l.opening_balance, l.is_debit, COALESCE(m.movement, 0.0), "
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
        r >> l.id >> l.name >> l.nature >> opening >> side >> movement >> l.is_stock;
        // A missing side counts as debit, and a missing opening as 0.
        l.is_debit = side.value_or(1) == 1;
        const double o = opening.value_or(0.0);
        // Folds the stored amount and side into one signed number: a debit opening of 300 with net
        // credits of 450 gives 300 - 450 = -150, a credit balance of 150.
        l.balance = (l.is_debit ? o : -o) + movement;
        return l;
    });
}

// Closing quantity and weighted-average rate of every stock item.
Result<std::vector<ItemYear>> read_item_year(sqlite3* db, int64_t company_id, const std::string& from,
                                             const std::string& to) {
    // Each subquery yields at most one row per item, so the two joins cannot multiply each other's
    // sums. Items without movements stay in the result with zeros.
    auto st = Statement::prepare(
        db,
        "SELECT s.id, s.opening_qty, s.opening_rate, s.opening_val, COALESCE(i.qty, 0.0), COALESCE(i.amount, 0.0), "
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
        r >> item.id >> opening_qty >> opening_rate >> opening_val >> in_qty >> in_amount >> out_qty;
        const double q0 = opening_qty.value_or(0.0), r0 = opening_rate.value_or(0.0);
        const double closing = q0 + in_qty - out_qty;
        // An oversold item is carried with no quantity, not a negative one: 4 + 6 - 12 = -2
        // becomes 0, which also makes its closing value 0.
        item.qty = closing < 0 ? 0.0 : closing;
        item.rate = weighted_average_rate(q0, r0, opening_val.value_or(0.0), in_qty, in_amount);
        return item;
    });
}

// Prepares, binds and runs one statement that returns no rows. Parameters go in the order of their
// numbers, so the first argument is ?1 wherever ?1 stands in the SQL. It opens no transaction, so
// callers group their own writes.
template <class... Ts>
Status run(sqlite3* db, const char* sql, const Ts&... params) {
    auto st = Statement::prepare(db, sql);
    if (!st.ok()) return st.take_error();
    st->bind_all(params...);
    return st->run();
}

// The company's reserves group, created under its capital group (or group
// 1) when missing. A failed creation fails the rollover: the reserves
// ledger is never filed under a group that was not made for it.
Result<int64_t> reserves_group(sqlite3* db, int64_t company_id) {
    auto find = [&](const char* name) -> std::optional<int64_t> {
        auto st = Statement::prepare(db, "SELECT id FROM account_groups WHERE company_id = ?1 AND name = ?2");
        if (!st.ok()) return std::nullopt;
        st->bind_all(company_id, name);
        auto id = sqlite::query_one<int64_t>(*st, [](RowReader& r) {
            int64_t v = 0;
            r >> v;
            return v;
        });
        if (!id.ok()) return std::nullopt;
        return *id;
    };
    // An existing group is reused whatever its parent or nature; only a new one is placed under
    // the capital group.
    if (auto id = find("Reserves & Surplus")) return *id;
    const int64_t parent = find("Capital Account").value_or(1);
    if (auto st = run(db,
                      "INSERT INTO account_groups (company_id, name, parent_id, nature, is_primary) "
                      "VALUES (?1, 'Reserves & Surplus', ?2, 'Liabilities', 0)",
                      company_id, parent);
        !st.ok())
        return st.take_error();
    // SQLite keeps this id per connection, so it must be read before any other insert on the same
    // connection.
    return sqlite3_last_insert_rowid(db);
}

}  // namespace

// Reads every figure first, then writes the new openings, and commits last. The order matters
// because the updates overwrite the openings from which the closings are computed. For example,
// cash of 100 against capital of 100 and a cash sale of 40 become openings of 140 debit against
// 100 plus 40 of reserves credit. The method takes no lock itself.
Result<JsonValue> Database::rollover_financial_year_locked(int64_t company_id) {
    auto tx = sqlite::Transaction::begin(conn_);
    if (!tx.ok()) return tx.take_error();

    auto head = Statement::prepare(conn_, "SELECT financial_year_from, name FROM companies WHERE id = ?1");
    if (!head.ok()) return head.take_error();
    head->bind_all(company_id);
    auto company = sqlite::query_one<std::pair<std::string, std::string>>(*head, [](RowReader& r) {
        std::pair<std::string, std::string> v;
        r >> v.first >> v.second;
        return v;
    });
    if (!company.ok()) return company.take_error();
    const std::string from = company->first;
    const std::string name = company->second;

    const int64_t year = closed_year_of(from);
    // This is both the exclusive end of the closed year and the first day of the new one, so a
    // voucher dated on it is not counted on both sides.
    const std::string new_start = std::to_string(year + 1) + "-04-01";

    auto ledgers = read_ledger_year(conn_, company_id, from, new_start);
    if (!ledgers.ok()) return ledgers.take_error();
    auto items = read_item_year(conn_, company_id, from, new_start);
    if (!items.ok()) return items.take_error();

    // The year's result: every income and expense balance, openings too.
    double net_profit = 0.0;
    // Credits are negative, so the subtraction gives a positive profit: income of -900 and
    // expenses of 1,000 give -100, a loss.
    for (const auto& l : *ledgers)
        if (l.nature == "Income" || l.nature == "Expenses") net_profit -= l.balance;

    // Stock kept in the books: its ledgers carry the items' closing value,
    // and the change in value since the opening is part of the result (as
    // the profit and loss statement counts it), so the openings balance.
    double closing_stock = 0.0;
    for (const auto& item : *items) closing_stock += round2(item.qty * item.rate);
    const LedgerYear* stock_ledger = nullptr;
    double stock_in_books = 0.0;
    for (const auto& l : *ledgers) {
        // Result ledgers are already in net_profit, and the reserves get their own opening below,
        // so neither may enter the stock total.
        if (!l.is_stock || l.nature == "Income" || l.nature == "Expenses" || is_reserves_name(l.name)) continue;
        if (!stock_ledger) stock_ledger = &l;
        stock_in_books += l.balance;
    }
    // If the stock ledgers hold 500 and the items are worth 420, the result falls by 80, matching
    // the smaller debit carried forward. With no stock ledger there is nothing to match, and the
    // item value is left out.
    if (stock_ledger) net_profit += closing_stock - stock_in_books;

    // Ledgers come ordered by id, so the first match is the one with the lowest id, and it alone
    // receives the result.
    const LedgerYear* reserves = nullptr;
    for (const auto& l : *ledgers)
        if (is_reserves_name(l.name)) {
            reserves = &l;
            break;
        }

    if (reserves) {
        // Credit-positive: its opening and own movements of the year, plus the result.
        const double balance = -reserves->balance + net_profit;
        if (auto st = run(conn_, "UPDATE ledgers SET opening_balance = ?1, is_debit = ?2 WHERE id = ?3",
                          balance < 0 ? -balance : balance, balance < 0, reserves->id);
            !st.ok())
            return st.take_error();
    } else {
        // With no reserves ledger, one is created whose opening is the result alone, even when
        // that is zero. It is not in `ledgers`, so the loop below does not touch it.
        auto group = reserves_group(conn_, company_id);
        if (!group.ok()) return group.take_error();
        if (auto st = run(conn_,
                          "INSERT INTO ledgers (company_id, name, group_id, opening_balance, is_debit) "
                          "VALUES (?1, 'Reserves & Surplus', ?2, ?3, ?4)",
                          company_id, *group, net_profit < 0 ? -net_profit : net_profit, net_profit < 0);
            !st.ok())
            return st.take_error();
    }

    int32_t carried = 0;
    for (const auto& l : *ledgers) {
        // Already written with the result added; carrying it again would overwrite that with its
        // plain closing balance.
        if (&l == reserves) continue;
        Status st;
        if (l.nature == "Income" || l.nature == "Expenses") {
            // The balance has moved into the reserves through net_profit, so keeping it here would
            // count it twice. The stored side is left as it was.
            st = run(conn_, "UPDATE ledgers SET opening_balance = 0.0 WHERE id = ?1", l.id);
        } else {
            double closing = l.balance;
            // The first stock ledger takes the whole item value and the others go to zero, since
            // writing it to each would multiply the stock.
            if (stock_ledger) {
                if (&l == stock_ledger) closing = closing_stock;
                else if (l.is_stock) closing = 0.0;
            }
            // The table holds an unsigned amount plus a side: -250.50 is stored as 250.50 with
            // is_debit false. A zero balance is stored as debit.
            st = run(conn_, "UPDATE ledgers SET opening_balance = ?1, is_debit = ?2 WHERE id = ?3",
                     round2(closing < 0 ? -closing : closing), closing >= 0, l.id);
        }
        if (!st.ok()) return st.take_error();
        // A second reserves ledger is carried like any other, so that its
        // balance is not lost, but it is not counted.
        if (!is_reserves_name(l.name)) ++carried;
    }

    int32_t revalued = 0;
    for (const auto& item : *items) {
        // The value comes from the unrounded rate: 3 units at 3.3333... are stored as rate 3.33
        // and value 10.00, where the rounded rate would give 9.99. It is the same rounding as in
        // closing_stock, so item openings agree with the stock ledger.
        if (auto st = run(conn_,
                          "UPDATE stock_items SET opening_qty = ?1, opening_rate = ?2, opening_val = ?3 WHERE id = ?4",
                          item.qty, round2(item.rate), round2(item.qty * item.rate), item.id);
            !st.ok())
            return st.take_error();
        ++revalued;
    }

    // Moving the start date is what makes the next call close the following year. It shares the
    // transaction with the openings, because new openings under the old date would count the
    // closed year's vouchers again.
    if (auto st = run(conn_, "UPDATE companies SET financial_year_from = ?1, books_from = ?1 WHERE id = ?2",
                      new_start, company_id);
        !st.ok())
        return st.take_error();
    if (auto st = tx->commit(); !st.ok()) return st.take_error();

    JsonValue out = JsonValue::object();
    // For a start in 2026, closed_fy is "2026-2027" and new_fy is "2027-2028".
    out["closed_fy"] = std::to_string(year) + "-" + std::to_string(year + 1);
    out["company"] = name;
    out["ledgers_carried_forward"] = carried;
    out["new_fy"] = std::to_string(year + 1) + "-" + std::to_string(year + 2);
    out["stock_items_revalued"] = revalued;
    out["success"] = true;
    // Rounded for the reply only; a loss is negative.
    out["transferred_net_profit"] = round2(net_profit);
    return out;
}

namespace {

// Entries go first because they are found through their vouchers; once those were gone, the
// subquery would match nothing. It opens no transaction, so callers must run it inside theirs.
Status delete_vouchers(sqlite3* db, int64_t company_id) {
    if (auto st = run(db,
                      "DELETE FROM voucher_entries WHERE voucher_id IN (SELECT id FROM vouchers WHERE company_id = ?1)",
                      company_id);
        !st.ok())
        return st;
    // Item lines go with their vouchers by the cascade.
    return run(db, "DELETE FROM vouchers WHERE company_id = ?1", company_id);
}

}  // namespace

// Removes the company's vouchers, then renames it and sets two openings. Other ledger openings,
// stock openings and the audit trail are left as they are.
Status Database::load_sample_demo_data_locked(int64_t company_id) {
    auto tx = sqlite::Transaction::begin(conn_);
    if (!tx.ok()) return tx.take_error();
    if (auto st = delete_vouchers(conn_, company_id); !st.ok()) return st;
    if (auto st = run(conn_,
                      "UPDATE companies SET name = 'Varnel Trading Co. (Sample)', state = 'Delhi', state_code = '07', "
                      "gstin = ?2 WHERE id = ?1",
                      company_id, default_chart::kSampleGstin);
        !st.ok())
        return st;
    // Matches by name and creates nothing: without a ledger of that name the update changes no row
    // and is still no error.
    if (auto st = run(conn_,
                      "UPDATE ledgers SET opening_balance = 25000.0, is_debit = 1 WHERE company_id = ?1 AND name = 'Cash'",
                      company_id);
        !st.ok())
        return st;
    if (auto st = run(conn_,
                      "UPDATE ledgers SET opening_balance = 150000.0, is_debit = 1 "
                      "WHERE company_id = ?1 AND name = 'State Bank of India'",
                      company_id);
        !st.ok())
        return st;
    return tx->commit();
}

// Empties the books but keeps the ledgers, groups and stock items themselves, and the
// financial-year start. The new company details are stored as given, with no check here.
Status Database::reset_to_clean_company_locked(int64_t company_id, const std::string& name, const std::string& state,
                                               const std::string& state_code, const std::string& gstin) {
    auto tx = sqlite::Transaction::begin(conn_);
    if (!tx.ok()) return tx.take_error();
    if (auto st = delete_vouchers(conn_, company_id); !st.ok()) return st;
    if (auto st = run(conn_, "DELETE FROM audit_trail WHERE company_id = ?1", company_id); !st.ok()) return st;
    // Zeroes amounts only; each ledger keeps its debit or credit side.
    if (auto st = run(conn_, "UPDATE ledgers SET opening_balance = 0.0 WHERE company_id = ?1", company_id); !st.ok())
        return st;
    if (auto st = run(conn_,
                      "UPDATE stock_items SET opening_qty = 0.0, opening_rate = 0.0, opening_val = 0.0 "
                      "WHERE company_id = ?1",
                      company_id);
        !st.ok())
        return st;
    if (auto st = run(conn_, "UPDATE companies SET name = ?2, state = ?3, state_code = ?4, gstin = ?5 WHERE id = ?1",
                      company_id, name, state, state_code, gstin);
        !st.ok())
        return st;
    // The deletions and the new details take effect together here.
    return tx->commit();
}

}  // namespace zelvora
