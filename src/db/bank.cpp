// Bank reconciliation, company figures and the integrity check.
//
// After a year rollover a ledger's opening already holds every movement of
// the closed year, so the book balances here count movements from the
// company's financial-year start only; counting every voucher would add the
// closed year twice.
#include <string>

#include "db/database.h"
#include "db/group_roles.h"
#include "db/sqlite.h"
#include "models/financial_year.h"
#include "models/group_role.h"
#include "models/money.h"
#include "models/voucher_kinds.h"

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

// The side panel's figures at the end of the company's financial year,
// counted as the reports count them: cash and bank by the ledgers' roles
// (any depth), and the parties (Sundry Debtors and Sundry Creditors, any
// depth) each on the side of its own balance, so that the panel's debtors
// and creditors are the outstandings' receivable and payable totals.
struct PanelFigures {
    Money cash, bank, receivable, payable;
};

Result<PanelFigures> panel_figures(sqlite3* db, int64_t company_id) {
    PanelFigures out;
    auto head = single_value<std::string>(db, "SELECT financial_year_from FROM companies WHERE id = ?1", company_id);
    const auto start = head ? Date::parse_iso(*head) : std::nullopt;
    auto read_roles = read_group_roles(db, company_id);
    if (!read_roles.ok()) return read_roles.take_error();
    const GroupRoles& roles = *read_roles;
    // Without a year no voucher counts; the openings still do.
    const FinancialYear year = financial_year_from(start.value_or(Date()));
    const std::string sql =
        std::string("SELECT l.id, l.group_id, COALESCE(g.name, ''), "
                    "CASE WHEN l.is_debit = 1 THEN l.opening_balance ELSE -l.opening_balance END, "
                    "COALESCE(m.movement, 0.0) FROM ledgers l LEFT JOIN account_groups g ON g.id = l.group_id "
                    "LEFT JOIN (SELECT e.ledger_id, TOTAL(CASE WHEN e.is_debit = 1 THEN e.amount ELSE -e.amount END) "
                    "AS movement FROM voucher_entries e JOIN vouchers v ON v.id = e.voucher_id "
                    "WHERE v.company_id = ?1 AND v.date BETWEEN ?2 AND ?3 AND ") +
        kAccountingVoucherSql + " GROUP BY e.ledger_id) m ON m.ledger_id = l.id WHERE l.company_id = ?1";
    auto st = Statement::prepare(db, sql.c_str());
    if (!st.ok()) return st.take_error();
    st->bind_all(company_id, start ? year.start.iso() : std::string("9"), start ? year.end.iso() : std::string("0"));
    auto rows = sqlite::query_all<int>(*st, [&](RowReader& r) {
        int64_t id = 0, group_id = 0;
        std::string group_name;
        std::optional<double> opening;
        Money movement;
        r >> id >> group_id >> group_name >> opening >> movement;
        const Money balance = Money::from_rupees(opening.value_or(0.0)) + movement;
        const GroupRole role = roles.role_of(group_id, group_name);
        if (role == GroupRole::CashInHand) out.cash += balance;
        else if (role == GroupRole::BankAccounts) out.bank += balance;
        else if (is_party_role(role)) (balance.is_negative() ? out.payable : out.receivable) += balance.abs();
        return 0;
    });
    if (!rows.ok()) return rows.take_error();
    return out;
}

int64_t count_or_zero(sqlite3* db, const char* sql) { return single_value<int64_t>(db, sql).value_or(0); }

}  // namespace

Result<BrsReport> Database::get_brs_report_on(sqlite3* conn, int64_t company_id, int64_t ledger_id) {
    BrsReport report;
    report.bank_name =
        single_value<std::string>(conn, "SELECT name FROM ledgers WHERE id = ?1", ledger_id).value_or("Bank Account");
    const Money opening = Money::from_rupees(
        single_value<double>(conn, "SELECT opening_balance FROM ledgers WHERE id = ?1", ledger_id).value_or(0.0));
    const bool opening_debit =
        single_value<int64_t>(conn, "SELECT is_debit FROM ledgers WHERE id = ?1", ledger_id).value_or(1) != 0;
    // The books' balance is the ledger's at the end of the company's year,
    // as the trial balance has it; without a readable year only the opening.
    const auto start = Date::parse_iso(year_start(conn, company_id));
    const FinancialYear year = financial_year_from(start.value_or(Date()));
    const std::string from = start ? year.start.iso() : std::string("9");
    const std::string last = start ? year.end.iso() : std::string("0");

    Money book = opening_debit ? opening : -opening;
    Money not_reflected;

    // Entries of the current year, and uncleared ones of any date: a deposit
    // of the closed year that the bank has not yet credited still explains
    // part of the difference, though its amount is already in the opening.
    const std::string sql =
        std::string("SELECT e.id, v.id, v.voucher_number, v.voucher_type, v.date, COALESCE(p.name, 'Multiple'), "
                    "e.amount, e.is_debit, e.bank_date, v.date BETWEEN ?3 AND ?4 "
                    "FROM voucher_entries e JOIN vouchers v ON v.id = e.voucher_id "
                    "LEFT JOIN ledgers p ON p.id = v.party_ledger_id "
                    "WHERE e.ledger_id = ?2 AND v.company_id = ?1 AND ") +
        kAccountingVoucherSql +
        " AND (v.date BETWEEN ?3 AND ?4 OR ((e.bank_date IS NULL OR e.bank_date = '') AND v.date < ?3)) "
        "ORDER BY v.date DESC, v.id DESC";
    auto st = Statement::prepare(conn, sql.c_str());
    if (!st.ok()) return st.take_error();
    st->bind_all(company_id, ledger_id, from, last);
    for (;;) {
        auto row = st->step();
        if (!row.ok()) return row.take_error();
        if (!*row) break;
        BrsEntry e;
        bool in_year = false;
        Money amount;
        RowReader r(*st);
        r >> e.id >> e.voucher_id >> e.voucher_number >> e.voucher_type >> e.date >> e.party_name >> amount >>
            e.is_debit >> e.bank_date >> in_year;
        if (!r.ok()) return r.status().take_error();
        e.amount = amount.rupees();
        e.is_reconciled = e.bank_date.has_value() && !e.bank_date->empty();
        if (in_year) book += e.is_debit ? amount : -amount;
        if (!e.is_reconciled) not_reflected += e.is_debit ? -amount : amount;
        report.entries.push_back(std::move(e));
    }

    report.balance_as_per_company_books = book.rupees();
    report.amounts_not_reflected_in_bank = not_reflected.rupees();
    report.balance_as_per_bank = (book + not_reflected).rupees();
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
    CompanyStats stats;
    if (auto panel = panel_figures(conn, company_id); panel.ok()) {
        stats.cash_in_hand = panel->cash.rupees();
        stats.bank_balance = panel->bank.rupees();
        stats.total_debtors = panel->receivable.rupees();
        stats.total_creditors = panel->payable.rupees();
    }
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

    // The file's own settings, as SQLite reports them.
    auto page_size = sqlite::query_int64(conn_, "PRAGMA page_size");
    if (!page_size.ok()) return page_size.take_error();
    auto mode_st = Statement::prepare(conn_, "PRAGMA journal_mode");
    if (!mode_st.ok()) return mode_st.take_error();
    auto mode = sqlite::query_one<std::string>(*mode_st, [](RowReader& r) {
        std::string m;
        r >> m;
        return m;
    });
    if (!mode.ok()) return mode.take_error();
    for (char& c : *mode) c = static_cast<char>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);

    JsonValue out = JsonValue::object();
    out["audit_trail_count"] = count_or_zero(conn_, "SELECT count(*) FROM audit_trail");
    out["foreign_key_violations"] = std::move(violations);
    out["integrity_rows"] = std::move(integrity_rows);
    out["ledgers_count"] = count_or_zero(conn_, "SELECT count(*) FROM ledgers");
    out["page_size"] = *page_size;
    out["sqlite_version"] = sqlite3_libversion();
    out["status"] = sound ? "ok" : "corrupted";
    out["stock_items_count"] = count_or_zero(conn_, "SELECT count(*) FROM stock_items");
    out["vouchers_count"] = count_or_zero(conn_, "SELECT count(*) FROM vouchers");
    out["wal_mode"] = std::move(*mode);
    return out;
}

}  // namespace zelvora
