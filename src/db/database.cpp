// The handle: opening the file, the pool of read connections, and the public
// operations: each write takes the connection lock once and runs its *_locked
// helper, each read runs its *_on helper on a read connection.
#include "db/database.h"

#include <cstdio>
#include <mutex>
#include <string>

#include "db/record_checks.h"
#include "db/sqlite.h"

namespace zelvora {

namespace {

// Diagnostic form of an opening failure: result code and message. A step
// that failed on a check of its own rather than on SQLite has no code worth
// naming.
std::string diagnostic(int code, const std::string& message) {
    if (code == SQLITE_OK) return message;
    return "SQLite error " + std::to_string(code) + " (" + sqlite3_errstr(code) + "): " + message;
}

void print_failure(const char* step, int code, const std::string& message) {
    std::fprintf(stderr, "[DB-FAIL] %s: %s\n", step, diagnostic(code, message).c_str());
    std::fflush(stderr);
}

// The mode that "PRAGMA journal_mode = WAL" answers: SQLite keeps the old
// mode (and says so) when the file system cannot do WAL.
Result<std::string> switch_to_wal(sqlite3* db) {
    // Prepared as a query rather than run through exec because the row it answers is what open()
    // checks: a refused switch shows as another mode name, not as an SQLite error.
    auto st = sqlite::Statement::prepare(db, "PRAGMA journal_mode = WAL");
    if (!st.ok()) return st.take_error();
    return sqlite::query_one<std::string>(*st, [](sqlite::RowReader& r) {
        std::string mode;
        r >> mode;
        return mode;
    });
}

// Idle read connections kept for the next read; more are opened while many
// reads run at once, and closed once they are done.
constexpr std::size_t kIdleReaders = 32;

// SQLite's allocation statistics go through one process-wide mutex on every
// allocation, which serialises the read connections of the server threads;
// nothing here reads those statistics. Only takes effect before SQLite's
// first use in the process (otherwise it is refused, harmlessly).
void configure_sqlite_once() {
    static std::once_flag once;
    std::call_once(once, [] { (void)sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 0); });
}

}  // namespace

Database::~Database() {
    for (const IdleReader& idle : idle_readers_) sqlite::close(idle.conn);
    if (conn_) sqlite::close(conn_);
}

sqlite3* Database::take_reader(std::uint64_t* generation) {
    if (!readers_enabled_) return nullptr;
    const std::uint64_t now = generation_.load();
    {
        std::lock_guard<std::mutex> lock(readers_mutex_);
        while (!idle_readers_.empty()) {
            IdleReader idle = idle_readers_.back();
            idle_readers_.pop_back();
            if (idle.generation == now) {
                *generation = now;
                return idle.conn;
            }
            // Opened on books since replaced: SQLite would notice the new
            // file's state, but a fresh connection also starts with no cached
            // schema or settings of the old one.
            sqlite::close(idle.conn);
        }
    }
    sqlite3* conn = nullptr;
    const int flags = SQLITE_OPEN_READONLY | SQLITE_OPEN_URI | SQLITE_OPEN_NOMUTEX;
    if (sqlite3_open_v2(path_.c_str(), &conn, flags, nullptr) != SQLITE_OK ||
        sqlite3_busy_timeout(conn, 5000) != SQLITE_OK) {
        sqlite::close(conn);
        return nullptr;  // read on the writer's connection instead
    }
    // Many readers each with the writer's page cache would hold many copies
    // of the same pages; the system's file cache keeps them all anyway.
    (void)sqlite3_exec(conn, "PRAGMA cache_size = -256", nullptr, nullptr, nullptr);
    *generation = now;
    return conn;
}

void Database::give_back_reader(sqlite3* conn, std::uint64_t generation) {
    {
        std::lock_guard<std::mutex> lock(readers_mutex_);
        if (generation == generation_.load() && idle_readers_.size() < kIdleReaders) {
            idle_readers_.push_back(IdleReader{conn, generation});
            return;
        }
    }
    sqlite::close(conn);
}


void Database::roll_back_if_open(sqlite3* db) {
    // Autocommit is off while a transaction is open, so ROLLBACK is sent only when there is one to
    // end. Its result is dropped because the guard in with_connection() calls this from a
    // destructor; that guard is declared after the lock, so the rollback finishes before another
    // thread gets in.
    if (db && !sqlite3_get_autocommit(db)) sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
}

Result<std::shared_ptr<Database>> Database::open(const std::string& path) {
    configure_sqlite_once();
    sqlite3* raw = nullptr;
    const int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_URI | SQLITE_OPEN_NOMUTEX;
    int rc = sqlite3_open_v2(path.c_str(), &raw, flags, nullptr);
    if (rc != SQLITE_OK) {
        std::string message = raw ? sqlite::last_error(raw) : std::string(sqlite3_errstr(rc));
        sqlite::close(raw);
        return fail(std::move(message));
    }
    // From here on the handle owns the connection and closes it on every
    // failure path, so no half-opened handle escapes.
    std::shared_ptr<Database> db(new Database(raw, path));

    if (sqlite3_busy_timeout(raw, 5000) != SQLITE_OK) return fail(sqlite::last_error(raw));

    auto mode = switch_to_wal(raw);
    if (!mode.ok()) return mode.take_error();
    if (*mode != "wal" && *mode != "memory")
        return fail("Could not switch the database to WAL journal mode (it stays in '" + *mode + "' mode)");
    if (auto fk = sqlite::exec(raw, "PRAGMA foreign_keys = ON;"); !fk.ok()) return fk.take_error();
    auto fk_on = sqlite::query_int64(raw, "PRAGMA foreign_keys");
    if (!fk_on.ok()) return fk_on.take_error();
    if (*fk_on != 1) return fail("Could not switch on foreign-key enforcement");
    // Books in memory have no file that a second connection could open.
    db->readers_enabled_ = *mode == "wal" && !path.empty() && path != ":memory:";

    {
        std::lock_guard<std::mutex> lock(db->mutex_);
        if (auto st = db->init_tables_locked(); !st.ok()) {
            print_failure("init_tables", sqlite3_extended_errcode(raw), st.error());
            return st.take_error();
        }
        int code = SQLITE_OK;
        if (auto st = db->run_migrations_locked(&code); !st.ok()) {
            print_failure("run_migrations", code, st.error());
            return st.take_error();
        }
    }
    {
        // The seeding takes the lock itself, as seed_defaults() does.
        int code = SQLITE_OK;
        Status st;
        {
            std::lock_guard<std::mutex> lock(db->mutex_);
            st = db->seed_defaults_locked(&code);
        }
        if (!st.ok()) {
            print_failure("seed_defaults", code, st.error());
            return st.take_error();
        }
    }
    return db;
}

// --- Public operations ----------------------------------------------------

#define ZELVORA_LOCKED(call)                     \
    do {                                         \
        std::lock_guard<std::mutex> lock(mutex_); \
        return call;                             \
    } while (0)

// A read, on a connection of the pool as `c`.
#define ZELVORA_READ(call) return with_read_connection([&](sqlite3* c) { return call; })

Status Database::seed_defaults() { ZELVORA_LOCKED(seed_defaults_locked()); }

Result<std::vector<Company>> Database::get_companies() { ZELVORA_READ(get_companies_on(c)); }
Result<Company> Database::get_company(int64_t company_id) { ZELVORA_READ(get_company_on(c, company_id)); }
Result<int64_t> Database::create_company(const Company& company) {
    ZELVORA_LOCKED(create_company_locked(company));
}
Result<bool> Database::update_company(const Company& company) { ZELVORA_LOCKED(update_company_locked(company)); }
Result<CompanyStats> Database::get_company_stats(int64_t company_id) {
    ZELVORA_READ(get_company_stats_on(c, company_id));
}
Status Database::reset_to_clean_company(int64_t company_id, const std::string& name, const std::string& state,
                                        const std::string& state_code, const std::string& gstin) {
    if (auto refused = db_detail::check_name("name", name); !refused.ok()) return refused;
    std::lock_guard<std::mutex> lock(mutex_);
    books_replaced_locked();
    return reset_to_clean_company_locked(company_id, name, state, state_code, gstin);
}
Status Database::load_sample_demo_data(int64_t company_id) { ZELVORA_LOCKED(load_sample_demo_data_locked(company_id)); }
Result<JsonValue> Database::rollover_financial_year(int64_t company_id) {
    std::lock_guard<std::mutex> lock(mutex_);
    books_replaced_locked();
    return rollover_financial_year_locked(company_id);
}

Result<std::vector<AccountGroup>> Database::get_groups(int64_t company_id) {
    ZELVORA_READ(get_groups_on(c, company_id));
}
Result<std::vector<Unit>> Database::get_units(int64_t company_id) { ZELVORA_READ(get_units_on(c, company_id)); }
Result<std::vector<Ledger>> Database::get_ledgers(int64_t company_id) {
    ZELVORA_READ(get_ledgers_on(c, company_id));
}
Result<std::optional<Ledger>> Database::get_ledger_by_id(int64_t ledger_id) {
    ZELVORA_READ(get_ledger_by_id_on(c, ledger_id));
}
Result<std::vector<StockItem>> Database::get_stock_items(int64_t company_id) {
    ZELVORA_READ(get_stock_items_on(c, company_id));
}
Result<std::vector<Godown>> Database::get_godowns(int64_t company_id) {
    ZELVORA_READ(get_godowns_on(c, company_id));
}
Result<std::vector<CostCentre>> Database::get_cost_centres(int64_t company_id) {
    ZELVORA_READ(get_cost_centres_on(c, company_id));
}
Result<int64_t> Database::create_ledger(const Ledger& ledger) { ZELVORA_LOCKED(create_ledger_locked(ledger)); }
Result<int64_t> Database::create_stock_item(const StockItem& item) { ZELVORA_LOCKED(create_stock_item_locked(item)); }
Result<int64_t> Database::create_godown(const Godown& godown) { ZELVORA_LOCKED(create_godown_locked(godown)); }
Result<int64_t> Database::create_cost_centre(const CostCentre& cost_centre) {
    ZELVORA_LOCKED(create_cost_centre_locked(cost_centre));
}
Result<int64_t> Database::get_or_create_ledger(int64_t company_id, const std::string& name, bool is_debit) {
    ZELVORA_LOCKED(get_or_create_ledger_locked(company_id, name, is_debit));
}
Result<int64_t> Database::get_or_create_stock_item(int64_t company_id, const std::string& name, double rate) {
    ZELVORA_LOCKED(get_or_create_stock_item_locked(company_id, name, rate));
}

Result<std::vector<Voucher>> Database::get_vouchers(int64_t company_id, int64_t limit) {
    ZELVORA_READ(get_vouchers_on(c, company_id, limit));
}
Result<std::optional<Voucher>> Database::get_voucher_by_id(int64_t voucher_id) {
    ZELVORA_READ(get_voucher_by_id_on(c, voucher_id));
}
Result<std::vector<Voucher>> Database::get_vouchers_between(int64_t company_id, const std::string& from,
                                                            const std::string& to) {
    ZELVORA_READ(get_vouchers_between_on(c, company_id, from, to));
}
Result<bool> Database::delete_voucher(int64_t voucher_id) { ZELVORA_LOCKED(delete_voucher_locked(voucher_id)); }
// create_voucher and update_voucher check the record before the lock
// (vouchers.cpp).

Result<BrsReport> Database::get_brs_report(int64_t company_id, int64_t ledger_id) {
    ZELVORA_READ(get_brs_report_on(c, company_id, ledger_id));
}
Result<bool> Database::reconcile_bank_entry(int64_t entry_id, const std::optional<std::string>& bank_date) {
    if (auto refused = db_detail::check_optional_date("bank_date", bank_date); !refused.ok())
        return refused.take_error();
    ZELVORA_LOCKED(reconcile_bank_entry_locked(entry_id, bank_date));
}
Result<JsonValue> Database::check_integrity() { ZELVORA_LOCKED(check_integrity_locked()); }
Result<std::vector<std::uint8_t>> Database::export_backup_bytes(int64_t company_id) {
    ZELVORA_LOCKED(export_backup_locked(company_id));
}

#undef ZELVORA_LOCKED
#undef ZELVORA_READ

}  // namespace zelvora
