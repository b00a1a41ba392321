// Bank reconciliation, company figures and the integrity check.
//
// After a year rollover a ledger's opening already holds every movement of
// the closed year, so the book balances here count movements from the
// company's financial-year start only; counting every voucher would add the
// closed year twice.
#include <string>

#include "db/database.h"
#include "db/sqlite.h"
#include "models/money.h"

namespace zelvora {

namespace {

using sqlite::RowReader;
using sqlite::Statement;

// The one value of a single-value query, or none when it fails, finds no
// row or holds a value of another type.
template <class T, class... Ts>
std::optional<T> single_value(sqlite3* db, const char* sql, const Ts&... params) {
    auto st = Statement::prepare(db, sql);
    if (!st.ok()) return std::nullopt;
    st->bind_all(params...);
    auto value = sqlite::query_one<T>(*st, [](RowReader& r) {
        T v{};
        r >> v;
        return v;
    });
    if (!value.ok()) return std::nullopt;
    return *value;
}

// The company's financial-year start; empty text (every date passes) when
// the company cannot be read.
std::string year_start(sqlite3* db, int64_t company_id) {
    return single_value<std::string>(db, "SELECT financial_year_from FROM companies WHERE id = ?1", company_id)
        .value_or(std::string());
}

// The side-panel groups, each with the ledgers of the company's group of
// that name and of its direct sub-groups.
constexpr const char* kPanelGroups[] = {"Cash-in-Hand", "Bank Accounts", "Sundry Debtors", "Sundry Creditors"};

#define ZELVORA_PANEL_GROUPS                                                                                   \
    "WITH targets(gid, label) AS ("                                                                            \
    " SELECT id, name FROM account_groups"                                                                     \
    "  WHERE name IN ('Cash-in-Hand', 'Bank Accounts', 'Sundry Debtors', 'Sundry Creditors')"                   \
    " UNION"                                                                                                   \
    " SELECT c.id, p.name FROM account_groups c JOIN account_groups p ON c.parent_id = p.id"                    \
    "  WHERE p.company_id = ?1"                                                                                \
    "    AND p.name IN ('Cash-in-Hand', 'Bank Accounts', 'Sundry Debtors', 'Sundry Creditors')) "

// Adds each group's debit-positive sum, read by `sql` as (label, sum) rows,
// to `totals`; a failed query adds nothing.
template <class... Ts>
void add_group_sums(sqlite3* db, const char* sql, double (&totals)[4], const Ts&... params) {
    auto st = Statement::prepare(db, sql);
    if (!st.ok()) return;
    st->bind_all(params...);
    double found[4] = {0.0, 0.0, 0.0, 0.0};
    auto rows = sqlite::query_all<int>(*st, [&](RowReader& r) {
        std::string label;
        double sum = 0.0;
        r >> label >> sum;
        for (int i = 0; i < 4; ++i)
            if (label == kPanelGroups[i]) found[i] += sum;
        return 0;
    });
    if (!rows.ok()) return;
    for (int i = 0; i < 4; ++i) totals[i] += found[i];
}

// Debit-positive balances of the four side-panel groups, in the order of
// kPanelGroups: openings plus the year's movements, one pass over the
// entries for all four.
void panel_group_balances(sqlite3* db, int64_t company_id, const std::string& from, double (&totals)[4]) {
    add_group_sums(db,
                   ZELVORA_PANEL_GROUPS
                   "SELECT t.label, COALESCE(SUM(CASE WHEN l.is_debit = 1 THEN l.opening_balance "
                   "ELSE -l.opening_balance END), 0.0) "
                   "FROM targets t JOIN ledgers l ON l.group_id = t.gid WHERE l.company_id = ?1 GROUP BY t.label",
                   totals, company_id);
    add_group_sums(db,
                   ZELVORA_PANEL_GROUPS
                   "SELECT t.label, COALESCE(SUM(CASE WHEN e.is_debit = 1 THEN e.amount ELSE -e.amount END), 0.0) "
                   "FROM targets t JOIN ledgers l ON l.group_id = t.gid "
                   "JOIN voucher_entries e ON e.ledger_id = l.id JOIN vouchers v ON v.id = e.voucher_id "
                   "WHERE v.company_id = ?1 AND v.date >= ?2 GROUP BY t.label",
                   totals, company_id, from);
}

#undef ZELVORA_PANEL_GROUPS

int64_t count_or_zero(sqlite3* db, const char* sql) { return single_value<int64_t>(db, sql).value_or(0); }

}  // namespace

Result<BrsReport> Database::get_brs_report_on(sqlite3* conn, int64_t company_id, int64_t ledger_id) {
    BrsReport report;
    report.bank_name =
        single_value<std::string>(conn, "SELECT name FROM ledgers WHERE id = ?1", ledger_id).value_or("Bank Account");
    const double opening =
        single_value<double>(conn, "SELECT opening_balance FROM ledgers WHERE id = ?1", ledger_id).value_or(0.0);
    const bool opening_debit =
        single_value<int64_t>(conn, "SELECT is_debit FROM ledgers WHERE id = ?1", ledger_id).value_or(1) != 0;
    const std::string from = year_start(conn, company_id);

    double debits = opening_debit ? opening : 0.0;
    double credits = opening_debit ? 0.0 : opening;
    double not_reflected = 0.0;

    // Entries of the current year, and uncleared ones of any date: a deposit
    // of the closed year that the bank has not yet credited still explains
    // part of the difference, though its amount is already in the opening.
    auto st = Statement::prepare(
        conn,
        "SELECT e.id, v.id, v.voucher_number, v.voucher_type, v.date, COALESCE(p.name, 'Multiple'), e.amount, "
        "e.is_debit, e.bank_date, v.date >= ?3 "
        "FROM voucher_entries e JOIN vouchers v ON v.id = e.voucher_id "
        "LEFT JOIN ledgers p ON p.id = v.party_ledger_id "
        "WHERE e.ledger_id = ?2 AND v.company_id = ?1 "
        "AND (v.date >= ?3 OR e.bank_date IS NULL OR e.bank_date = '') "
        "ORDER BY v.date DESC, v.id DESC");
    if (!st.ok()) return st.take_error();
    st->bind_all(company_id, ledger_id, from);
    for (;;) {
        auto row = st->step();
        if (!row.ok()) return row.take_error();
        if (!*row) break;
        BrsEntry e;
        bool in_year = false;
        RowReader r(*st);
        r >> e.id >> e.voucher_id >> e.voucher_number >> e.voucher_type >> e.date >> e.party_name >> e.amount >>
            e.is_debit >> e.bank_date >> in_year;
        if (!r.ok()) return r.status().take_error();
        e.is_reconciled = e.bank_date.has_value() && !e.bank_date->empty();
        if (in_year) (e.is_debit ? debits : credits) += e.amount;
        if (!e.is_reconciled) not_reflected += e.is_debit ? -e.amount : e.amount;
        report.entries.push_back(std::move(e));
    }

    const double book = debits - credits;
    report.balance_as_per_company_books = round2(book);
    report.amounts_not_reflected_in_bank = round2(not_reflected);
    report.balance_as_per_bank = round2(book + not_reflected);
    return report;
}

Result<bool> Database::reconcile_bank_entry_locked(int64_t entry_id, const std::optional<std::string>& bank_date) {
    auto st = Statement::prepare(conn_, "UPDATE voucher_entries SET bank_date = ?1 WHERE id = ?2");
    if (!st.ok()) return st.take_error();
    st->bind_all(bank_date, entry_id);
    if (auto r = st->run(); !r.ok()) return r.take_error();
    return sqlite3_changes(conn_) > 0;
}

Result<CompanyStats> Database::get_company_stats_on(sqlite3* conn, int64_t company_id) {
    const std::string from = year_start(conn, company_id);
    CompanyStats stats;
    double balances[4] = {0.0, 0.0, 0.0, 0.0};
    panel_group_balances(conn, company_id, from, balances);
    stats.cash_in_hand = round2(balances[0]);
    stats.bank_balance = round2(balances[1]);
    stats.total_debtors = round2(balances[2]);
    stats.total_creditors = round2(-balances[3]);
    auto st = Statement::prepare(conn, "SELECT MAX(date) FROM vouchers WHERE company_id = ?1");
    if (st.ok()) {
        st->bind_all(company_id);
        auto last = sqlite::query_one<std::optional<std::string>>(*st, [](RowReader& r) {
            std::optional<std::string> v;
            r >> v;
            return v;
        });
        if (last.ok()) stats.last_voucher_date = *last;
    }
    return stats;
}

Result<JsonValue> Database::check_integrity_locked() {
    JsonValue integrity_rows = JsonValue::array();
    {
        auto st = Statement::prepare(conn_, "PRAGMA integrity_check;");
        if (!st.ok()) return st.take_error();
        for (;;) {
            auto row = st->step();
            if (!row.ok() || !*row) break;
            if (st->column_type(0) == SQLITE_TEXT) integrity_rows.push_back(st->raw_text(0));
        }
    }
    const bool sound = integrity_rows.size() == 1 && integrity_rows[0].get<std::string>() == "ok";

    JsonValue violations = JsonValue::array();
    {
        auto st = Statement::prepare(conn_, "PRAGMA foreign_key_check;");
        if (!st.ok()) return st.take_error();
        for (;;) {
            auto row = st->step();
            if (!row.ok() || !*row) break;
            std::string table, parent;
            int64_t rowid = 0;
            RowReader r(*st);
            r >> table >> rowid >> parent;
            if (!r.ok()) continue;
            violations.push_back("Table " + table + " (rowid " + std::to_string(rowid) + ") references invalid " +
                                 parent);
        }
    }

    JsonValue out = JsonValue::object();
    out["audit_trail_count"] = count_or_zero(conn_, "SELECT count(*) FROM audit_trail");
    out["foreign_key_violations"] = std::move(violations);
    out["integrity_rows"] = std::move(integrity_rows);
    out["ledgers_count"] = count_or_zero(conn_, "SELECT count(*) FROM ledgers");
    out["page_size"] = 4096;
    out["status"] = sound ? "ok" : "corrupted";
    out["stock_items_count"] = count_or_zero(conn_, "SELECT count(*) FROM stock_items");
    out["vouchers_count"] = count_or_zero(conn_, "SELECT count(*) FROM vouchers");
    out["wal_mode"] = "WAL";
    return out;
}

}  // namespace zelvora
