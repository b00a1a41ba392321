// Financial-year rollover and company resets.
//
// The rollover closes one year into the next: the company's financial
// year, from its start to one year later less one day. Vouchers dated from that day on already belong to the new year and
// stay out of every figure carried into its openings; the reports count
// them on top of the openings.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "db/database.h"
#include "db/default_chart.h"
#include "db/internal.h"
#include "db/sqlite.h"
#include "db/year_close.h"
#include "models/financial_year.h"
#include "models/money.h"

namespace zelvora {

namespace {

using sqlite::RowReader;
using sqlite::Statement;
using db_detail::run_statement;
using db_detail::is_reserves_name;
using db_detail::LedgerYear;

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
    if (auto id = find("Reserves & Surplus")) return *id;
    const int64_t parent = find("Capital Account").value_or(1);
    if (auto st = run_statement(db,
                      "INSERT INTO account_groups (company_id, name, parent_id, nature, is_primary) "
                      "VALUES (?1, 'Reserves & Surplus', ?2, 'Liabilities', 0)",
                      company_id, parent);
        !st.ok())
        return st.take_error();
    return sqlite3_last_insert_rowid(db);
}

}  // namespace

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
    const auto start = Date::parse_iso(company->first);
    if (!start) return fail("The company's financial year start is not a date: " + company->first);
    const FinancialYear closed = financial_year_from(*start);
    const FinancialYear opened = closed.next();
    const std::string name = company->second;

    // Vouchers dated after the closed year's last day already belong to the
    // new year and stay out of every figure carried into its openings.
    auto figures = db_detail::read_year_close(conn_, company_id, closed.start, closed.end);
    if (!figures.ok()) return figures.take_error();
    const auto& ledgers = figures->ledgers;
    const auto& items = figures->items;
    const Money net_profit = figures->net_profit;
    const LedgerYear* reserves = figures->reserves ? &ledgers[*figures->reserves] : nullptr;

    if (reserves) {
        // Credit-positive: its opening and own movements of the year, plus the result.
        const Money balance = -reserves->balance + net_profit;
        if (auto st = run_statement(conn_, "UPDATE ledgers SET opening_balance = ?1, is_debit = ?2 WHERE id = ?3",
                          balance.abs(), balance.is_negative(), reserves->id);
            !st.ok())
            return st.take_error();
    } else {
        auto group = reserves_group(conn_, company_id);
        if (!group.ok()) return group.take_error();
        if (auto st = run_statement(conn_,
                          "INSERT INTO ledgers (company_id, name, group_id, opening_balance, is_debit) "
                          "VALUES (?1, 'Reserves & Surplus', ?2, ?3, ?4)",
                          company_id, *group, net_profit.abs(), net_profit.is_negative());
            !st.ok())
            return st.take_error();
    }

    int32_t carried = 0;
    for (const auto& l : ledgers) {
        if (&l == reserves) continue;
        // Income and expense ledgers start the year at nothing, on their side.
        const Money closing = figures->carried_closing(l);
        const Status st = l.closes_into_profit()
                              ? run_statement(conn_, "UPDATE ledgers SET opening_balance = 0.0 WHERE id = ?1", l.id)
                              : run_statement(conn_, "UPDATE ledgers SET opening_balance = ?1, is_debit = ?2 WHERE id = ?3",
                                              closing.abs(), !closing.is_negative(), l.id);
        if (!st.ok()) return st.take_error();
        // A second reserves ledger is carried like any other, so that its
        // balance is not lost, but it is not counted.
        if (!is_reserves_name(l.name)) ++carried;
    }

    int32_t revalued = 0;
    for (const auto& item : items) {
        if (auto st = run_statement(conn_,
                          "UPDATE stock_items SET opening_qty = ?1, opening_rate = ?2, opening_val = ?3 WHERE id = ?4",
                          item.qty, Money::from_rupees(item.rate), item.value, item.id);
            !st.ok())
            return st.take_error();
        ++revalued;
    }

    if (auto st = run_statement(conn_, "UPDATE companies SET financial_year_from = ?1, books_from = ?1 WHERE id = ?2",
                      opened.start.iso(), company_id);
        !st.ok())
        return st.take_error();
    if (auto st = tx->commit(); !st.ok()) return st.take_error();

    JsonValue out = JsonValue::object();
    out["closed_fy"] = std::to_string(closed.start.year()) + "-" + std::to_string(closed.start.year() + 1);
    out["company"] = name;
    out["ledgers_carried_forward"] = carried;
    out["new_fy"] = std::to_string(opened.start.year()) + "-" + std::to_string(opened.start.year() + 1);
    out["stock_items_revalued"] = revalued;
    out["success"] = true;
    out["transferred_net_profit"] = net_profit.rupees();
    return out;
}

namespace {

Status delete_vouchers(sqlite3* db, int64_t company_id) {
    if (auto st = run_statement(db,
                      "DELETE FROM voucher_entries WHERE voucher_id IN (SELECT id FROM vouchers WHERE company_id = ?1)",
                      company_id);
        !st.ok())
        return st;
    // Item lines go with their vouchers by the cascade.
    return run_statement(db, "DELETE FROM vouchers WHERE company_id = ?1", company_id);
}

}  // namespace

Status Database::load_sample_demo_data_locked(int64_t company_id) {
    auto tx = sqlite::Transaction::begin(conn_);
    if (!tx.ok()) return tx.take_error();
    if (auto st = delete_vouchers(conn_, company_id); !st.ok()) return st;
    if (auto st = run_statement(conn_,
                      "UPDATE companies SET name = 'Varnel Trading Co. (Sample)', state = 'Delhi', state_code = '07', "
                      "gstin = ?2 WHERE id = ?1",
                      company_id, default_chart::kSampleGstin);
        !st.ok())
        return st;
    if (auto st = run_statement(conn_,
                      "UPDATE ledgers SET opening_balance = 25000.0, is_debit = 1 WHERE company_id = ?1 AND name = 'Cash'",
                      company_id);
        !st.ok())
        return st;
    if (auto st = run_statement(conn_,
                      "UPDATE ledgers SET opening_balance = 150000.0, is_debit = 1 "
                      "WHERE company_id = ?1 AND name = 'State Bank of India'",
                      company_id);
        !st.ok())
        return st;
    return tx->commit();
}

Status Database::reset_to_clean_company_locked(int64_t company_id, const std::string& name, const std::string& state,
                                               const std::string& state_code, const std::string& gstin) {
    auto tx = sqlite::Transaction::begin(conn_);
    if (!tx.ok()) return tx.take_error();
    if (auto st = delete_vouchers(conn_, company_id); !st.ok()) return st;
    if (auto st = run_statement(conn_, "DELETE FROM audit_trail WHERE company_id = ?1", company_id); !st.ok()) return st;
    if (auto st = run_statement(conn_, "UPDATE ledgers SET opening_balance = 0.0 WHERE company_id = ?1", company_id); !st.ok())
        return st;
    if (auto st = run_statement(conn_,
                      "UPDATE stock_items SET opening_qty = 0.0, opening_rate = 0.0, opening_val = 0.0 "
                      "WHERE company_id = ?1",
                      company_id);
        !st.ok())
        return st;
    if (auto st = run_statement(conn_, "UPDATE companies SET name = ?2, state = ?3, state_code = ?4, gstin = ?5 WHERE id = ?1",
                      company_id, name, state, state_code, gstin);
        !st.ok())
        return st;
    return tx->commit();
}

}  // namespace zelvora
