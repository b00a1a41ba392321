/*
 * Answers by id whether a company exists and which company owns a row, and reports facts about the
 * open database. The id look-ups share one helper that keeps three outcomes apart: a failed query
 * is an error, no row is an empty optional, a row is its id. Every query runs inside
 * with_connection and copies its values out before the callback ends.
 */
#include "db/request_scope.h"

#include "db/database.h"
#include "db/sqlite.h"

namespace zelvora {

namespace {

Result<std::optional<int64_t>> optional_id(Database& db, const char* sql, int64_t id) {
    return db.with_connection([&](sqlite3* conn) -> Result<std::optional<int64_t>> {
        auto st = sqlite::Statement::prepare(conn, sql);
        if (!st.ok()) return st.take_error();
        st->bind_all(id);
        return sqlite::query_optional<int64_t>(*st, [](sqlite::RowReader& r) {
            int64_t v = 0;
            r >> v;
            return v;
        });
    });
}

Result<std::string> text_of(sqlite3* conn, const char* sql) {
    auto st = sqlite::Statement::prepare(conn, sql);
    if (!st.ok()) return st.take_error();
    return sqlite::query_one<std::string>(*st, [](sqlite::RowReader& r) {
        std::string v;
        r >> v;
        return v;
    });
}

}  // namespace

Result<bool> company_exists(Database& db, int64_t company_id) {
    auto found = optional_id(db, "SELECT id FROM companies WHERE id = ?1", company_id);
    // A failed query stays an error, so it is not mistaken for a missing company.
    if (!found) return found.take_error();
    return found->has_value();
}

Result<std::optional<int64_t>> voucher_company(Database& db, int64_t voucher_id) {
    return optional_id(db, "SELECT company_id FROM vouchers WHERE id = ?1", voucher_id);
}

Result<std::optional<int64_t>> entry_company(Database& db, int64_t entry_id) {
    // voucher_entries has no company column, so the owner is found through the voucher.
    return optional_id(db,
                       "SELECT v.company_id FROM voucher_entries e JOIN vouchers v ON v.id = e.voucher_id "
                       "WHERE e.id = ?1",
                       entry_id);
}

Result<StorageFacts> storage_facts(Database& db) {
    // The helper text_of takes the raw connection, so the three reads share this one
    // with_connection call.
    return db.with_connection([](sqlite3* conn) -> Result<StorageFacts> {
        StorageFacts facts;
        auto version = text_of(conn, "SELECT sqlite_version()");
        if (!version) return version.take_error();
        facts.sqlite_version = std::move(*version);
        auto page_size = sqlite::query_int64(conn, "PRAGMA page_size");
        if (!page_size) return page_size.take_error();
        facts.page_size = *page_size;
        auto mode = text_of(conn, "PRAGMA journal_mode");
        if (!mode) return mode.take_error();
        facts.journal_mode = std::move(*mode);
        return facts;
    });
}

}  // namespace zelvora
