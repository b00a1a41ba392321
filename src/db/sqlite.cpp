/*
 * Wraps SQLite statements, rows and transactions so that failures come back as a Status or Result
 * with SQLite's message. A statement is prepared, bound and stepped; a failed bind is held in it
 * until the next step(), and RowReader then walks the row that step() made ready, holding its own
 * first error. Statements from cached() live in a process-wide map under one mutex, keyed by
 * connection and by the address of the SQL text, and a handle marks its statement free when
 * destroyed. A connection used with cached() must be closed through close(), which drops its
 * statements from the map.
 */
#include "db/sqlite.h"

#include <climits>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>

namespace zelvora::sqlite {

std::string last_error(sqlite3* db) {
    const char* msg = db ? sqlite3_errmsg(db) : nullptr;
    return msg ? std::string(msg) : std::string("out of memory");
}

const char* storage_class_name(int type) {
    switch (type) {
        case SQLITE_INTEGER: return "Integer";
        case SQLITE_FLOAT: return "Real";
        case SQLITE_TEXT: return "Text";
        case SQLITE_BLOB: return "Blob";
        default: return "Null";
    }
}

Status exec(sqlite3* db, const char* sql) {
    char* err = nullptr;
    int rc = sqlite3_exec(db, sql, nullptr, nullptr, &err);
    if (rc == SQLITE_OK) return {};
    std::string message = err ? std::string(err) : last_error(db);
    sqlite3_free(err);
    return fail(std::move(message));
}

// --- Statement -----------------------------------------------------------

Result<Statement> Statement::prepare(sqlite3* db, std::string_view sql) {
    sqlite3_stmt* stmt = nullptr;
    int rc = sqlite3_prepare_v2(db, sql.data(), static_cast<int>(sql.size()), &stmt, nullptr);
    if (rc != SQLITE_OK) {
        std::string message = last_error(db);
        sqlite3_finalize(stmt);
        return fail(std::move(message));
    }
    // Text holding only spaces or comments compiles to SQLITE_OK with a null statement, so the
    // return code alone does not show it.
    if (!stmt) return fail("empty SQL statement");
    return Statement(db, stmt);
}

Statement::Statement(Statement&& other) noexcept
    : db_(std::exchange(other.db_, nullptr)),
      stmt_(std::exchange(other.stmt_, nullptr)),
      bind_error_(std::move(other.bind_error_)) {}

Statement& Statement::operator=(Statement&& other) noexcept {
    // Without this test a self-move would finalize stmt_ and then keep the dead pointer.
    if (this != &other) {
        sqlite3_finalize(stmt_);
        db_ = std::exchange(other.db_, nullptr);
        stmt_ = std::exchange(other.stmt_, nullptr);
        bind_error_ = std::move(other.bind_error_);
    }
    return *this;
}

Statement::~Statement() { sqlite3_finalize(stmt_); }

void Statement::note_bind(int rc) {
    // Only the first failure is kept, so binds can be chained unchecked and step() still names the
    // one that went wrong.
    if (rc != SQLITE_OK && !bind_error_) bind_error_ = Error{last_error(db_)};
}

Statement& Statement::bind_int64(int index, int64_t value) {
    note_bind(sqlite3_bind_int64(stmt_, index, value));
    return *this;
}

Statement& Statement::bind_double(int index, double value) {
    note_bind(sqlite3_bind_double(stmt_, index, value));
    return *this;
}

Statement& Statement::bind_text(int index, std::string_view value) {
    // An explicit length keeps embedded NUL bytes; an empty view may have a
    // null data pointer, which SQLite would store as NULL, so give it "".
    const char* data = value.data() ? value.data() : "";
    // SQLITE_TRANSIENT makes SQLite copy the bytes during the call, so `value` may view a
    // temporary.
    note_bind(sqlite3_bind_text64(stmt_, index, data, value.size(), SQLITE_TRANSIENT, SQLITE_UTF8));
    return *this;
}

Statement& Statement::bind_null(int index) {
    note_bind(sqlite3_bind_null(stmt_, index));
    return *this;
}

Result<bool> Statement::step() {
    // The statement is not run after a failed bind, since the unbound parameter would count as
    // NULL.
    if (bind_error_) return *bind_error_;
    int rc = sqlite3_step(stmt_);
    if (rc == SQLITE_ROW) return true;
    if (rc == SQLITE_DONE) return false;
    return fail(last_error(db_));
}

Status Statement::run() {
    for (;;) {
        auto row = step();
        if (!row.ok()) return row.take_error();
        if (!*row) return {};
    }
}

void Statement::reset() {
    // sqlite3_reset keeps the bindings, hence the separate clear. Its return code only repeats the
    // failure of the last step, which step() has already reported.
    sqlite3_reset(stmt_);
    sqlite3_clear_bindings(stmt_);
    bind_error_.reset();
}

std::string Statement::column_name(int col) const {
    const char* name = sqlite3_column_name(stmt_, col);
    return name ? std::string(name) : std::string();
}

std::string Statement::raw_text(int col) const {
    // The text is asked for first because that call may convert the value, and the byte count must
    // be that of the converted text.
    const unsigned char* text = sqlite3_column_text(stmt_, col);
    int bytes = sqlite3_column_bytes(stmt_, col);
    if (!text) return {};
    return std::string(reinterpret_cast<const char*>(text), static_cast<size_t>(bytes));
}

Error column_type_error(const Statement& st, int col) {
    return Error{std::string("Invalid column type ") + storage_class_name(st.column_type(col)) +
                 " at index: " + std::to_string(col) + ", name: " + st.column_name(col)};
}

// --- RowReader -----------------------------------------------------------

Status RowReader::status() const {
    if (error_) return *error_;
    return {};
}

template <class T>
RowReader& RowReader::read(T& out) {
    // The column advances even after an error, so column() stays in line with the reads written by
    // the caller.
    const int col = col_++;
    if (error_) return *this;
    const int type = st_.column_type(col);
    if constexpr (std::is_same_v<T, std::string>) {
        if (type != SQLITE_TEXT) error_ = column_type_error(st_, col);
        else out = st_.raw_text(col);
    } else if constexpr (std::is_same_v<T, double>) {
        if (type != SQLITE_FLOAT && type != SQLITE_INTEGER) error_ = column_type_error(st_, col);
        else out = st_.raw_double(col);
    } else if constexpr (std::is_same_v<T, int32_t>) {
        if (type != SQLITE_INTEGER) {
            error_ = column_type_error(st_, col);
        } else {
            int64_t v = st_.raw_int64(col);
            // 3000000000 fails here instead of wrapping to a negative number; -2147483648 and
            // 2147483647 still pass.
            if (v < INT32_MIN || v > INT32_MAX)
                error_ = Error{"Integer " + std::to_string(v) + " out of range at index " + std::to_string(col)};
            else
                out = static_cast<int32_t>(v);
        }
    } else if constexpr (std::is_same_v<T, bool>) {
        if (type != SQLITE_INTEGER) error_ = column_type_error(st_, col);
        else out = st_.raw_int64(col) != 0;
    } else {
        static_assert(std::is_same_v<T, int64_t>);
        if (type != SQLITE_INTEGER) error_ = column_type_error(st_, col);
        else out = st_.raw_int64(col);
    }
    return *this;
}

RowReader& RowReader::operator>>(int64_t& out) { return read(out); }
RowReader& RowReader::operator>>(int32_t& out) { return read(out); }
RowReader& RowReader::operator>>(bool& out) { return read(out); }
RowReader& RowReader::operator>>(double& out) { return read(out); }
RowReader& RowReader::operator>>(Money& out) {
    double rupees = 0.0;
    read(rupees);
    out = Money::from_rupees(rupees);
    return *this;
}
RowReader& RowReader::operator>>(std::string& out) { return read(out); }

namespace {
template <class T>
void read_optional(RowReader& reader, const Statement& st, std::optional<T>& out) {
    // NULL has to be caught before the plain read, which would refuse it as a wrong column type.
    if (st.column_type(reader.column()) == SQLITE_NULL) {
        out.reset();
        reader.skip();
        return;
    }
    T value{};
    reader >> value;
    if (reader.ok()) out = std::move(value);
}
}  // namespace

RowReader& RowReader::operator>>(std::optional<int64_t>& out) {
    // Once an error is held, `out` is left alone; going on would let a NULL column clear it.
    if (error_) return skip();
    read_optional(*this, st_, out);
    return *this;
}
RowReader& RowReader::operator>>(std::optional<double>& out) {
    if (error_) return skip();
    read_optional(*this, st_, out);
    return *this;
}
RowReader& RowReader::operator>>(std::optional<std::string>& out) {
    if (error_) return skip();
    read_optional(*this, st_, out);
    return *this;
}

// --- Transaction ---------------------------------------------------------

Result<Transaction> Transaction::begin(sqlite3* db, const char* begin_sql) {
    auto st = exec(db, begin_sql);
    if (!st.ok()) return st.take_error();
    return Transaction(db);
}

Status Transaction::commit() {
    if (!db_) return fail("transaction already ended");
    if (sqlite3_get_autocommit(db_)) {
        // SQLite ended it itself (an error that rolls back the whole
        // transaction); committing now would report success for nothing.
        db_ = nullptr;
        return fail("cannot commit - no transaction is active");
    }
    auto st = exec(db_, "COMMIT");
    if (!st.ok()) {
        // A COMMIT refused because the database is busy leaves the transaction open, so it is
        // ended here. `st` already holds its own copy of the message.
        rollback();
        return st;
    }
    db_ = nullptr;
    return {};
}

void Transaction::rollback() {
    if (!db_) return;
    if (!sqlite3_get_autocommit(db_)) {
        char* err = nullptr;
        sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, &err);
        sqlite3_free(err);
    }
    db_ = nullptr;
}

// --- Statements kept per connection --------------------------------------

namespace {

struct Kept {
    std::unique_ptr<Statement> statement;
    bool in_use = false;
};

std::mutex g_kept_mutex;
// Handles keep pointers to a Kept's statement and flag. Elements of an unordered_map do not move
// on a rehash, so those pointers hold until close() erases the entry.
std::unordered_map<sqlite3*, std::unordered_map<const char*, Kept>> g_kept;

}  // namespace

CachedStatement::CachedStatement(Statement own) : own_(std::move(own)) { st_ = &*own_; }

CachedStatement::CachedStatement(CachedStatement&& other) noexcept
    : own_(std::move(other.own_)), in_use_(std::exchange(other.in_use_, nullptr)) {
    // An owned statement lies inside the handle itself, so st_ must point into the new object, not
    // the old one.
    st_ = own_ ? &*own_ : std::exchange(other.st_, nullptr);
    other.st_ = nullptr;
}

CachedStatement::~CachedStatement() {
    // A moved-from handle stops here without locking, which cached() depends on: it moves handles
    // into its Result while holding the mutex.
    if (!st_) return;
    // Reset comes before the flag is cleared; otherwise another thread could take the statement
    // and lose its fresh bindings.
    st_->reset();
    if (in_use_) {
        std::lock_guard<std::mutex> lock(g_kept_mutex);
        *in_use_ = false;
    }
}

Result<CachedStatement> cached(sqlite3* db, const char* sql) {
    {
        std::lock_guard<std::mutex> lock(g_kept_mutex);
        // The first use creates an empty entry. If the prepare below fails it stays empty, and the
        // next call tries again.
        auto& kept = g_kept[db][sql];
        if (kept.statement && !kept.in_use) {
            kept.in_use = true;
            return CachedStatement(kept.statement.get(), &kept.in_use);
        }
        if (!kept.statement) {
            auto st = Statement::prepare(db, sql);
            if (!st.ok()) return st.take_error();
            kept.statement = std::make_unique<Statement>(std::move(*st));
            kept.in_use = true;
            return CachedStatement(kept.statement.get(), &kept.in_use);
        }
    }
    // Reached when the kept statement is in use. This one belongs to the handle and is finalized
    // with it.
    auto st = Statement::prepare(db, sql);
    if (!st.ok()) return st.take_error();
    return CachedStatement(std::move(*st));
}

void close(sqlite3* db) {
    if (!db) return;
    {
        std::lock_guard<std::mutex> lock(g_kept_mutex);
        // No CachedStatement of this connection may be alive here, as its pointers lead into the
        // erased entries. A statement left unfinalized would keep the connection open past
        // sqlite3_close_v2.
        g_kept.erase(db);
    }
    sqlite3_close_v2(db);
}

}  // namespace zelvora::sqlite
