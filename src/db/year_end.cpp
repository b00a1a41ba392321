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
#include "db/internal.h"
#include "db/sqlite.h"
#include "db/year_close.h"
#include "models/money.h"

namespace zelvora {

namespace {

using sqlite::RowReader;
using sqlite::Statement;
using db_detail::run_statement;
using db_detail::is_reserves_name;
using db_detail::LedgerYear;

constexpr int64_t kDefaultClosedYear = 2026;

// The year of a financial-year start: the text before its first hyphen as
// a signed 32-bit number (a leading plus allowed), else the default year.
int64_t closed_year_of(const std::string& from) {
    std::string_view text(from);
    text = text.substr(0, text.find('-'));
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    if (text.empty() || text.front() < '0' || text.front() > '9') return kDefaultClosedYear;
    int32_t year = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), year);
    if (ec != std::errc() || end != text.data() + text.size()) return kDefaultClosedYear;
    return year;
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
    const std::string from = company->first;
    const std::string name = company->second;

    const int64_t year = closed_year_of(from);
    const std::string new_start = std::to_string(year + 1) + "-04-01";

    auto figures = db_detail::read_year_close(conn_, company_id, from, new_start);
    if (!figures.ok()) return figures.take_error();
    const auto& ledgers = figures->ledgers;
    const auto& items = figures->items;
    const double net_profit = figures->net_profit;
    const LedgerYear* reserves = figures->reserves ? &ledgers[*figures->reserves] : nullptr;

    if (reserves) {
        // Credit-positive: its opening and own movements of the year, plus the result.
        const double balance = -reserves->balance + net_profit;
        if (auto st = run_statement(conn_, "UPDATE ledgers SET opening_balance = ?1, is_debit = ?2 WHERE id = ?3",
                          balance < 0 ? -balance : balance, balance < 0, reserves->id);
            !st.ok())
            return st.take_error();
    } else {
        auto group = reserves_group(conn_, company_id);
        if (!group.ok()) return group.take_error();
        if (auto st = run_statement(conn_,
                          "INSERT INTO ledgers (company_id, name, group_id, opening_balance, is_debit) "
                          "VALUES (?1, 'Reserves & Surplus', ?2, ?3, ?4)",
                          company_id, *group, net_profit < 0 ? -net_profit : net_profit, net_profit < 0);
            !st.ok())
            return st.take_error();
    }

    int32_t carried = 0;
    for (const auto& l : ledgers) {
        if (&l == reserves) continue;
        Status st;
        if (l.nature == "Income" || l.nature == "Expenses") {
            st = run_statement(conn_, "UPDATE ledgers SET opening_balance = 0.0 WHERE id = ?1", l.id);
        } else {
            const double closing = figures->carried_closing(l);
            st = run_statement(conn_, "UPDATE ledgers SET opening_balance = ?1, is_debit = ?2 WHERE id = ?3",
                     round2(closing < 0 ? -closing : closing), closing >= 0, l.id);
        }
        if (!st.ok()) return st.take_error();
        // A second reserves ledger is carried like any other, so that its
        // balance is not lost, but it is not counted.
        if (!is_reserves_name(l.name)) ++carried;
    }

    int32_t revalued = 0;
    for (const auto& item : items) {
        if (auto st = run_statement(conn_,
                          "UPDATE stock_items SET opening_qty = ?1, opening_rate = ?2, opening_val = ?3 WHERE id = ?4",
                          item.qty, round2(item.rate), round2(item.qty * item.rate), item.id);
            !st.ok())
            return st.take_error();
        ++revalued;
    }

    if (auto st = run_statement(conn_, "UPDATE companies SET financial_year_from = ?1, books_from = ?1 WHERE id = ?2",
                      new_start, company_id);
        !st.ok())
        return st.take_error();
    if (auto st = tx->commit(); !st.ok()) return st.take_error();

    JsonValue out = JsonValue::object();
    out["closed_fy"] = std::to_string(year) + "-" + std::to_string(year + 1);
    out["company"] = name;
    out["ledgers_carried_forward"] = carried;
    out["new_fy"] = std::to_string(year + 1) + "-" + std::to_string(year + 2);
    out["stock_items_revalued"] = revalued;
    out["success"] = true;
    out["transferred_net_profit"] = round2(net_profit);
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
