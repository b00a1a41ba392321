// Splitting a company's books at a date into a new company whose openings
// are the closing balances before that date.
#include <cmath>
#include <cstdint>
#include <string>

#include "db/database.h"
#include "db/internal.h"
#include "db/sqlite.h"
#include "db/year_close.h"
#include "models/financial_year.h"
#include "models/money.h"

namespace zelvora {

namespace {

using db_detail::find_id;
using sqlite::RowReader;
using sqlite::Statement;
using db_detail::run_statement;


// The new company's group of the same name as the source group `group_id`,
// made (under the same-named parent, when there is one) when missing.
Result<int64_t> same_named_group(sqlite3* db, int64_t company_id, int64_t source_group_id) {
    // Ids differ between companies, so the name is the only link: s is the source group found by
    // id, and n is a group of the new company bearing the same name.
    auto found = find_id(db,
                         "SELECT n.id FROM account_groups n JOIN account_groups s ON s.name = n.name "
                         "WHERE n.company_id = ?1 AND s.id = ?2",
                         company_id, source_group_id);
    if (!found.ok()) return found.take_error();
    if (*found) return **found;
    // The parent subquery gives NULL when the source group has no parent or the new company has no
    // group of the parent's name. Only this one group is created; missing ancestors are not.
    if (auto st = run_statement(db,
                      "INSERT INTO account_groups (company_id, name, parent_id, nature, is_primary) "
                      "SELECT ?1, s.name, (SELECT n.id FROM account_groups n JOIN account_groups p ON p.name = n.name "
                      "WHERE n.company_id = ?1 AND p.id = s.parent_id), s.nature, s.is_primary "
                      "FROM account_groups s WHERE s.id = ?2",
                      company_id, source_group_id);
        !st.ok())
        return st.take_error();
    return sqlite3_last_insert_rowid(db);
}

// A copy of the source ledger (its party details too) in the new company,
// or the same-named default ledger there, holding `closing` (debit-positive).
Status carry_ledger(sqlite3* db, int64_t company_id, int64_t source_ledger_id, int64_t group_id, Money closing) {
    // If the new company already has a ledger of this name, only its opening balance and side
    // change, and its group and party details stay. The amount is stored unsigned with the side
    // apart: a closing of -1500 becomes 1500 with is_debit false.
    return run_statement(db,
               "INSERT INTO ledgers (company_id, name, group_id, opening_balance, is_debit, address, state, "
               "state_code, pincode, pan, gstin, registration_type, bank_name, account_no, ifsc_code, "
               "credit_period_days, credit_limit) "
               "SELECT ?1, name, ?2, ?3, ?4, address, state, state_code, pincode, pan, gstin, registration_type, "
               "bank_name, account_no, ifsc_code, credit_period_days, credit_limit FROM ledgers WHERE id = ?5 "
               "ON CONFLICT (company_id, name) DO UPDATE SET opening_balance = excluded.opening_balance, "
               "is_debit = excluded.is_debit",
               company_id, group_id, closing.abs(), !closing.is_negative(), source_ledger_id);
}

}  // namespace

// Validates the request, reads the closing figures of the source, creates the new company and then
// writes the ledgers, the reserves and the stock into it. The inserts here and in the two helpers
// go to the new company's id. An early return leaves the transaction uncommitted, so a failed
// split leaves no partial company.
Result<JsonValue> Database::split_company(int64_t source_company_id, const Company& company,
                                          const std::string& split_date) {
    std::lock_guard<std::mutex> lock(mutex_);
    // IMMEDIATE takes SQLite's write lock at once, so no other connection can change the books
    // between reading the figures and writing the openings.
    auto tx = sqlite::Transaction::begin(conn_, "BEGIN IMMEDIATE");
    if (!tx.ok()) return tx.take_error();

    auto source = get_company_on(conn_, source_company_id);
    if (!source.ok()) return fail("Company " + std::to_string(source_company_id) + " not found");
    const auto split_day = Date::parse_iso(split_date);
    if (!split_day) return fail("Split date must be a real date written as YYYY-MM-DD");
    const auto year = financial_year(*source);
    if (!year) return fail("The company's financial year start is not a date: " + source->financial_year_from);
    // With a year starting on 2024-04-01, a split on that day is refused because the period before
    // it would end on 2024-03-31, ahead of its start. A split on 2024-10-01 reads figures from
    // 2024-04-01 to 2024-09-30.
    if (*split_day <= year->start)
        return fail("Split date must be after the financial year start " + source->financial_year_from);

    // The books before the split day: its own vouchers go with the new company.
    auto figures = db_detail::read_year_close(conn_, source_company_id, year->start, split_day->plus_days(-1));
    if (!figures.ok()) return figures.take_error();

    // The inner function is used because create_company_locked would begin a second transaction,
    // which SQLite refuses inside an open one. The default groups, units and ledgers must exist
    // before the loops below match against them.
    auto new_id = insert_company_rows(conn_, company);
    if (!new_id.ok()) return new_id.take_error();

    int32_t carried = 0;
    // The loop goes by index because figures->reserves holds a position in this list, not a ledger
    // id.
    for (size_t i = 0; i < figures->ledgers.size(); ++i) {
        const auto& l = figures->ledgers[i];
        auto group_id = find_id(conn_, "SELECT group_id FROM ledgers WHERE id = ?1", l.id);
        if (!group_id.ok()) return group_id.take_error();
        auto group = same_named_group(conn_, *new_id, group_id->value_or(0));
        if (!group.ok()) return group.take_error();
        // Income and expense ledgers start the new books at zero; their
        // result goes into the reserves.
        const Money closing = figures->reserves && *figures->reserves == i ? l.balance - figures->net_profit
                                                                           : figures->carried_closing(l);
        // Debit is positive, so subtracting a profit enlarges a credit balance: reserves at -50000
        // with a profit of 20000 carry -70000, and with a loss of 5000 they carry -45000.
        if (auto st = carry_ledger(conn_, *new_id, l.id, *group, closing); !st.ok()) return st.take_error();
        // Ledgers closing at zero are still copied but not counted, so the reported number can be
        // lower than the number of ledgers written.
        if (!closing.is_zero()) ++carried;
    }
    // Without a reserves ledger in the source, no ledger in the loop has taken up the result, so
    // it is posted here on its own.
    if (!figures->reserves) {
        auto group = find_id(conn_, "SELECT id FROM account_groups WHERE company_id = ?1 AND name = 'Reserves & Surplus'",
                             *new_id);
        if (!group.ok()) return group.take_error();
        auto fallback = db_detail::fallback_group_id(conn_, *new_id);
        if (!*group && !fallback.ok()) return fallback.take_error();
        // The sign runs the other way from the closings above: a profit of 20000 is stored as a
        // credit of 20000, and a loss of 5000 as 5000 with is_debit true.
        const Money credit = figures->net_profit;
        if (auto st = run_statement(conn_,
                          "INSERT INTO ledgers (company_id, name, group_id, opening_balance, is_debit) "
                          "VALUES (?1, 'Reserves & Surplus', ?2, ?3, ?4) ON CONFLICT (company_id, name) DO UPDATE SET "
                          "opening_balance = excluded.opening_balance, is_debit = excluded.is_debit",
                          *new_id, group->value_or(*fallback), credit.abs(), credit.is_negative());
            !st.ok())
            return st.take_error();
    }

    int32_t items = 0;
    for (const auto& item : figures->items) {
        auto unit = db_detail::fallback_unit_id(conn_, *new_id);
        if (!unit.ok()) return unit.take_error();
        // The unit is matched by symbol, with the new company's fallback unit when no symbol
        // agrees. The stock group is left NULL, since these statements carry no stock groups over
        // to the new company.
        if (auto st = run_statement(conn_,
                          "INSERT INTO stock_items (company_id, name, stock_group_id, unit_id, hsn_sac, taxability, "
                          "gst_rate, opening_qty, opening_rate, opening_val) "
                          "SELECT ?1, s.name, NULL, COALESCE((SELECT n.id FROM units n JOIN units u ON u.symbol = n.symbol "
                          "WHERE n.company_id = ?1 AND u.id = s.unit_id), ?2), s.hsn_sac, s.taxability, s.gst_rate, "
                          "?3, ?4, ?5 FROM stock_items s WHERE s.id = ?6",
                          *new_id, *unit, item.qty, Money::from_rupees(item.rate), item.value, item.id);
            !st.ok())
            return st.take_error();
        ++items;
    }

    // The result is built only after this succeeds, so a success status always describes rows that
    // were committed.
    if (auto st = tx->commit(); !st.ok()) return st.take_error();
    JsonValue out = JsonValue::object();
    out["id"] = *new_id;
    out["ledgers_carried_forward"] = carried;
    out["status"] = "success";
    out["stock_items_carried_forward"] = items;
    out["transferred_net_profit"] = figures->net_profit.rupees();
    return out;
}

}  // namespace zelvora
