#pragma once
// Helpers shared by the books database's own source files.
#include <sqlite3.h>

#include <cstdint>
#include <optional>
#include <string>

#include "db/sqlite.h"
#include "models/group_role.h"
#include "models/result.h"
#include "models/voucher.h"

namespace zelvora::db_detail {

// The id in the first column of the first row, or none when there is no
// row; an error of the statement is an error.
template <class... Ts>
Result<std::optional<int64_t>> find_id(sqlite3* db, const char* sql, const Ts&... params) {
    auto st = sqlite::Statement::prepare(db, sql);
    if (!st.ok()) return st.take_error();
    st->bind_all(params...);
    return sqlite::query_optional<int64_t>(*st, [](sqlite::RowReader& r) {
        int64_t id = 0;
        r >> id;
        return id;
    });
}

// Runs one statement with its parameters.
template <class... Ts>
Status run_statement(sqlite3* db, const char* sql, const Ts&... params) {
    auto st = sqlite::Statement::prepare(db, sql);
    if (!st.ok()) return st.take_error();
    st->bind_all(params...);
    return st->run();
}

// Where a master goes when the group (or unit) it asks for is missing:
// id 1 for company 1, otherwise the company's own lowest-id group (unit),
// so that one company's masters are never filed under another company's.
// Fails when a company other than 1 has no group (unit) at all.
Result<int64_t> fallback_group_id(sqlite3* db, int64_t company_id);
Result<int64_t> fallback_unit_id(sqlite3* db, int64_t company_id);

// The company's seeded group of `role`, or nothing when it has none.
Result<std::optional<int64_t>> group_with_role(sqlite3* db, int64_t company_id, GroupRole role);

// The checks made on a voucher record alone, before the lock is taken: a
// real date, a voucher number and type, at most 10 000 lines, every leg
// above zero and within what the books hold, a debit and a credit, and the
// balance within the allowance of 0.05, decided in whole paise. Each
// refusal names the field.
Status check_voucher_record(const Voucher& voucher, bool alteration);

// The voucher as it is written for `company_id`: refused when a ledger,
// stock item, godown or cost centre it names belongs to another company;
// otherwise its lines in whole paise and, when it is out of balance by the
// allowance, one more line to the company's round-off ledger (created when
// first needed) that balances it.
Result<Voucher> voucher_for_books(sqlite3* db, const Voucher& voucher, int64_t company_id);

}  // namespace zelvora::db_detail
