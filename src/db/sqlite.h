#pragma once
// Thin RAII helpers over the SQLite C API, shared by the books database and
// by the code that runs its own SQL on the books connection (reports, GST,
// Tally). Every failure keeps SQLite's own message, taken at the moment of
// the failure, before a rollback or another call can overwrite it.
#include <sqlite3.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "models/money.h"
#include "models/result.h"

namespace zelvora::sqlite {

// SQLite's message for the last failure on `db` ("not an error" when none).
std::string last_error(sqlite3* db);

// The storage class as it appears in column-type errors: "Null", "Integer",
// "Real", "Text" or "Blob".
const char* storage_class_name(int type);

// Runs one or more fixed statements that take no parameters (PRAGMAs,
// BEGIN/COMMIT, DDL batches). Stops at the first failing statement.
Status exec(sqlite3* db, const char* sql);

class Statement;

// Reads the columns of the current row left to right (`r >> a >> b`). The
// first failure is kept and every later read is skipped; check status().
class RowReader {
public:
    explicit RowReader(const Statement& st, int first_column = 0) : st_(st), col_(first_column) {}

    RowReader& operator>>(int64_t& out);
    RowReader& operator>>(int32_t& out);
    RowReader& operator>>(bool& out);
    RowReader& operator>>(double& out);
    // A money column (stored as rupees) read once into paise.
    RowReader& operator>>(Money& out);
    RowReader& operator>>(std::string& out);
    RowReader& operator>>(std::optional<int64_t>& out);
    RowReader& operator>>(std::optional<double>& out);
    RowReader& operator>>(std::optional<std::string>& out);
    // Skips one column.
    RowReader& skip() {
        ++col_;
        return *this;
    }

    bool ok() const { return !error_.has_value(); }
    Status status() const;
    int column() const { return col_; }

private:
    template <class T>
    RowReader& read(T& out);

    const Statement& st_;
    int col_;
    std::optional<Error> error_;
};

// One prepared statement. Binds record the first failure, which the next
// step() reports; step() is true while a row is ready.
class Statement {
public:
    static Result<Statement> prepare(sqlite3* db, std::string_view sql);

    Statement(Statement&& other) noexcept;
    Statement& operator=(Statement&& other) noexcept;
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;
    ~Statement();

    // Parameters are numbered from 1 (?1, ?2, ...). Texts always go with
    // their length, so an embedded NUL byte is stored, not a cut-off.
    Statement& bind_int64(int index, int64_t value);
    Statement& bind_double(int index, double value);
    Statement& bind_text(int index, std::string_view value);
    Statement& bind_null(int index);

    template <class T>
    Statement& bind(int index, const T& value) {
        if constexpr (std::is_same_v<T, Money>) {
            return bind_double(index, value.rupees());
        } else if constexpr (std::is_same_v<T, bool>) {
            return bind_int64(index, value ? 1 : 0);
        } else if constexpr (std::is_integral_v<T>) {
            return bind_int64(index, static_cast<int64_t>(value));
        } else if constexpr (std::is_floating_point_v<T>) {
            return bind_double(index, static_cast<double>(value));
        } else if constexpr (std::is_same_v<T, std::nullptr_t> || std::is_same_v<T, std::nullopt_t>) {
            return bind_null(index);
        } else if constexpr (is_optional<T>::value) {
            if (value) return bind(index, *value);
            return bind_null(index);
        } else {
            static_assert(std::is_convertible_v<const T&, std::string_view>, "unsupported parameter type");
            return bind_text(index, std::string_view(value));
        }
    }

    // Binds ?1, ?2, ... in order.
    template <class... Ts>
    Statement& bind_all(const Ts&... values) {
        int index = 1;
        (bind(index++, values), ...);
        return *this;
    }

    // True when a row is ready, false when the statement is done.
    Result<bool> step();
    // Steps to the end, for statements that return no rows.
    Status run();
    // Resets the statement so it can run again with new bindings.
    void reset();

    // Column access of the current row; the typed reads are in RowReader.
    int column_type(int col) const { return sqlite3_column_type(stmt_, col); }
    std::string column_name(int col) const;
    int column_count() const { return sqlite3_column_count(stmt_); }
    int64_t raw_int64(int col) const { return sqlite3_column_int64(stmt_, col); }
    double raw_double(int col) const { return sqlite3_column_double(stmt_, col); }
    Money raw_money(int col) const { return Money::from_rupees(sqlite3_column_double(stmt_, col)); }
    std::string raw_text(int col) const;

    sqlite3* db() const { return db_; }
    sqlite3_stmt* handle() const { return stmt_; }

private:
    template <class T>
    struct is_optional : std::false_type {};
    template <class T>
    struct is_optional<std::optional<T>> : std::true_type {};

    Statement(sqlite3* db, sqlite3_stmt* stmt) : db_(db), stmt_(stmt) {}
    void note_bind(int rc);

    sqlite3* db_ = nullptr;
    sqlite3_stmt* stmt_ = nullptr;
    std::optional<Error> bind_error_;
};

// "Invalid column type {} at index: {}, name: {}" for the current row.
Error column_type_error(const Statement& st, int col);

// The one row a statement must return, mapped by `map(RowReader&) -> T`.
// No row fails with "Query returned no rows".
template <class T, class Map>
Result<T> query_one(Statement& st, Map&& map) {
    auto has_row = st.step();
    if (!has_row.ok()) return has_row.take_error();
    if (!*has_row) return fail("Query returned no rows");
    RowReader reader(st);
    T value = map(reader);
    if (!reader.ok()) return reader.status().take_error();
    return value;
}

// Like query_one, but no row gives std::nullopt.
template <class T, class Map>
Result<std::optional<T>> query_optional(Statement& st, Map&& map) {
    auto has_row = st.step();
    if (!has_row.ok()) return has_row.take_error();
    if (!*has_row) return std::optional<T>{};
    RowReader reader(st);
    T value = map(reader);
    if (!reader.ok()) return reader.status().take_error();
    return std::optional<T>(std::move(value));
}

// Every row, mapped by `map(RowReader&) -> T`; one bad row fails the list.
template <class T, class Map>
Result<std::vector<T>> query_all(Statement& st, Map&& map) {
    std::vector<T> rows;
    for (;;) {
        auto has_row = st.step();
        if (!has_row.ok()) return has_row.take_error();
        if (!*has_row) break;
        RowReader reader(st);
        T value = map(reader);
        if (!reader.ok()) return reader.status().take_error();
        rows.push_back(std::move(value));
    }
    return rows;
}

// A transaction that rolls back when it leaves scope uncommitted. The
// rollback is skipped when SQLite has already ended the transaction itself.
class Transaction {
public:
    // `begin_sql` is a fixed text such as "BEGIN DEFERRED" or "BEGIN IMMEDIATE".
    static Result<Transaction> begin(sqlite3* db, const char* begin_sql = "BEGIN DEFERRED");

    Transaction(Transaction&& other) noexcept : db_(std::exchange(other.db_, nullptr)) {}
    Transaction& operator=(Transaction&&) = delete;
    Transaction(const Transaction&) = delete;
    ~Transaction() { rollback(); }

    // A failed COMMIT is rolled back and its message returned.
    Status commit();
    void rollback();

private:
    explicit Transaction(sqlite3* db) : db_(db) {}
    sqlite3* db_ = nullptr;
};

// The integer in the first column of the one row of `sql` run with
// `params` bound as ?1, ?2, ...; no row fails with "Query returned no rows".
template <class... Ts>
Result<int64_t> query_int64(sqlite3* db, const char* sql, const Ts&... params) {
    auto st = Statement::prepare(db, sql);
    if (!st.ok()) return st.take_error();
    st->bind_all(params...);
    return query_one<int64_t>(*st, [](RowReader& r) {
        int64_t v = 0;
        r >> v;
        return v;
    });
}

// A statement prepared once on its connection and kept there until the
// connection is closed through sqlite::close, for the statements that run
// for every voucher posted (preparing them costs more than running them).
// `sql` must have static storage: it is the key. The handle resets the
// statement and clears its bindings when it goes, so between uses it holds
// no lock and no values; a second use of the same text while the first is
// still held gets a statement of its own.
class CachedStatement {
public:
    CachedStatement(CachedStatement&& other) noexcept;
    CachedStatement& operator=(CachedStatement&&) = delete;
    CachedStatement(const CachedStatement&) = delete;
    ~CachedStatement();

    Statement& operator*() { return *st_; }
    Statement* operator->() { return st_; }

private:
    friend Result<CachedStatement> cached(sqlite3* db, const char* sql);
    CachedStatement(Statement* kept, bool* in_use) : st_(kept), in_use_(in_use) {}
    explicit CachedStatement(Statement own);

    std::optional<Statement> own_;
    Statement* st_ = nullptr;
    bool* in_use_ = nullptr;
};

Result<CachedStatement> cached(sqlite3* db, const char* sql);

// Closes a connection, first finalizing the statements kept on it.
void close(sqlite3* db);

}  // namespace zelvora::sqlite
