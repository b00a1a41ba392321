#pragma once
// The books database: one writing SQLite connection behind one lock, and a
// pool of read-only connections beside it, shared by reference count between
// the server threads.
//
// Every public operation that writes takes the lock once, for its whole run,
// and calls a private *_locked helper; nothing that holds the lock calls a
// public operation (the lock is not re-entrant). Operations that only read
// run on a read connection of their own, without the lock: the file is in
// WAL mode, so a reader sees one committed state and neither waits for a
// writer nor holds one up. Code that runs SQL of its own (reports, GST,
// Tally) reaches a connection only through with_connection() (to write) or
// with_read_connection() (to read), and must not call an operation of the
// handle from inside either.
#include <sqlite3.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "models/json.h"
#include "models/masters.h"
#include "models/report_records.h"
#include "models/result.h"
#include "models/voucher.h"

namespace zelvora {

class Database {
public:
    // Opens or creates the books file, brings its schema up to date and
    // seeds an empty file with the sample company.
    static Result<std::shared_ptr<Database>> open(const std::string& path);

    ~Database();
    Database(const Database&) = delete;
    Database& operator=(const Database&) = delete;

    // Seeds a new books file (one with no company yet) with the sample
    // company and its masters; books that have a company are left as they
    // are, empty tables included. Run by open(); safe to run again.
    Status seed_defaults();

    // --- Companies -------------------------------------------------------
    Result<std::vector<Company>> get_companies();
    Result<Company> get_company(int64_t company_id);  // "Query returned no rows" when missing
    Result<int64_t> create_company(const Company& company);  // record id ignored
    Result<bool> update_company(const Company& company);     // false: no such id
    Result<CompanyStats> get_company_stats(int64_t company_id);
    Status reset_to_clean_company(int64_t company_id, const std::string& name, const std::string& state,
                                  const std::string& state_code, const std::string& gstin);
    Status load_sample_demo_data(int64_t company_id);
    Result<JsonValue> rollover_financial_year(int64_t company_id);

    // --- Masters ---------------------------------------------------------
    Result<std::vector<AccountGroup>> get_groups(int64_t company_id);
    Result<std::vector<Unit>> get_units(int64_t company_id);
    Result<std::vector<Ledger>> get_ledgers(int64_t company_id);
    Result<std::optional<Ledger>> get_ledger_by_id(int64_t ledger_id);
    Result<std::vector<StockItem>> get_stock_items(int64_t company_id);
    Result<std::vector<Godown>> get_godowns(int64_t company_id);
    Result<std::vector<CostCentre>> get_cost_centres(int64_t company_id);
    Result<int64_t> create_ledger(const Ledger& ledger);
    Result<int64_t> create_stock_item(const StockItem& item);
    Result<int64_t> create_godown(const Godown& godown);
    Result<int64_t> create_cost_centre(const CostCentre& cost_centre);

    // Look-ups by name for imports: the id of the company's master whose
    // name matches regardless of ASCII case, else a new minimal master.
    Result<int64_t> get_or_create_ledger(int64_t company_id, const std::string& name, bool is_debit);
    Result<int64_t> get_or_create_stock_item(int64_t company_id, const std::string& name, double rate);

    // The same look-ups on the connection that with_connection() holds, for
    // importers that must look up and post under one hold of the lock.
    Result<int64_t> get_or_create_ledger_held(int64_t company_id, const std::string& name, bool is_debit) {
        return get_or_create_ledger_locked(company_id, name, is_debit);
    }
    Result<int64_t> get_or_create_stock_item_held(int64_t company_id, const std::string& name, double rate) {
        return get_or_create_stock_item_locked(company_id, name, rate);
    }

    // Counts the times the books were replaced under this handle (a restore,
    // a reset to a clean company, a year-end rollover). An id looked up by
    // name is safe to write with only while the count is what it was then;
    // read it inside with_connection(), where it cannot change.
    std::uint64_t generation() const { return generation_.load(); }

    // --- Vouchers --------------------------------------------------------
    // Newest first (date, then id, descending); a negative limit lists all.
    Result<std::vector<Voucher>> get_vouchers(int64_t company_id, int64_t limit);
    Result<std::optional<Voucher>> get_voucher_by_id(int64_t voucher_id);
    // Every voucher of the company dated on or after `from` and before `to`
    // (dates compared as text), newest first as get_vouchers lists them.
    Result<std::vector<Voucher>> get_vouchers_between(int64_t company_id, const std::string& from,
                                                      const std::string& to);
    Result<int64_t> create_voucher(const Voucher& voucher);
    // For importers that post many vouchers at once: the checks and writes of
    // create_voucher on the connection that with_connection() hands out,
    // inside the caller's open transaction (no BEGIN or COMMIT of its own; the
    // caller wraps each voucher in a savepoint, so a refusal rolls back alone
    // and a batch pays one disk sync). Only for use inside with_connection()
    // (voucher_batch.cpp).
    static Result<int64_t> create_voucher_in_transaction(sqlite3* conn, const Voucher& voucher);
    // True when altered; false, with nothing written, when no voucher has the id.
    Result<bool> update_voucher(const Voucher& voucher);
    // True when a voucher was deleted, false when none had the id.
    Result<bool> delete_voucher(int64_t voucher_id);
    // Voucher numbers (voucher_numbers.cpp): one more than the highest
    // all-digit sequence stored after `prefix` for the company and type (1
    // when none), and whether a number is already stored.
    Result<int64_t> next_voucher_sequence(int64_t company_id, const std::string& voucher_type,
                                          const std::string& prefix);
    Result<bool> voucher_number_taken(int64_t company_id, const std::string& voucher_type,
                                      const std::string& voucher_number);

    // Splits off the books from `split_date` on into a new company
    // (split_company.cpp): the company with its default masters, and every
    // balance-sheet ledger's closing balance before that day (with the
    // result of the income and expense ledgers in "Reserves & Surplus") as
    // the opening of a same-named ledger under a same-named group; stock
    // items carry their closing quantity and rate. One transaction.
    Result<JsonValue> split_company(int64_t source_company_id, const Company& company, const std::string& split_date);

    // --- Bank reconciliation, integrity, backup --------------------------
    Result<BrsReport> get_brs_report(int64_t company_id, int64_t ledger_id);
    // No date clears the mark; true when an entry with the id exists.
    Result<bool> reconcile_bank_entry(int64_t entry_id, const std::optional<std::string>& bank_date);
    Result<JsonValue> check_integrity();
    Result<std::vector<std::uint8_t>> export_backup_bytes(int64_t company_id);
    Result<JsonValue> restore_from_backup_bytes(const std::vector<std::uint8_t>& bytes);
    // The same restore from an upload that the server has streamed to a
    // file of its own, read without holding it in memory; the file is left
    // in place.
    Result<JsonValue> restore_from_backup_file(const std::string& path);
    // How long a restore's copy waits on a live file that stays busy or
    // locked, with no page going across, before it gives up and says so.
    void set_restore_busy_limit(std::chrono::milliseconds limit) {
        std::lock_guard<std::mutex> lock(mutex_);
        restore_busy_limit_ = limit;
    }

    // --- Own SQL of other subsystems -------------------------------------
    // Takes the connection lock, calls f(sqlite3*) and returns what f
    // returns. A transaction that f leaves open is rolled back, so one
    // faulty caller cannot wedge the connection for everyone else.
    template <class F>
    auto with_connection(F&& f) -> decltype(std::forward<F>(f)(static_cast<sqlite3*>(nullptr))) {
        std::lock_guard<std::mutex> lock(mutex_);
        struct OpenTransactionGuard {
            sqlite3* db;
            ~OpenTransactionGuard() { roll_back_if_open(db); }
        } guard{conn_};
        return std::forward<F>(f)(conn_);
    }

    // Calls f(sqlite3*) on a read-only connection of the pool, without the
    // lock, and returns what f returns; a transaction that f leaves open is
    // rolled back. Books that cannot have a second connection (in memory)
    // are read on the writer's, under the lock, as with_connection() does.
    template <class F>
    auto with_read_connection(F&& f) -> decltype(std::forward<F>(f)(static_cast<sqlite3*>(nullptr))) {
        Reader reader(*this);
        if (!reader.conn) return with_connection(std::forward<F>(f));
        struct OpenTransactionGuard {
            sqlite3* db;
            ~OpenTransactionGuard() { roll_back_if_open(db); }
        } guard{reader.conn};
        return std::forward<F>(f)(reader.conn);
    }

    // The file this handle was opened on.
    const std::string& path() const { return path_; }

private:
    Database(sqlite3* conn, std::string path) : conn_(conn), path_(std::move(path)) {}

    static void roll_back_if_open(sqlite3* db);

    // Opening steps (schema.cpp). On failure `failure_code`, when given,
    // receives SQLite's result code of the failing statement, taken before
    // the rollback that follows it resets the connection's error state.
    Status init_tables_locked();
    Status run_migrations_locked(int* failure_code = nullptr);
    Status seed_defaults_locked(int* failure_code = nullptr);
    // Default chart of accounts, units and ledgers of one new company, on
    // the connection that create_company holds locked.
    static Status seed_company_defaults(sqlite3* conn, int64_t company_id);
    // The company row and its defaults, inside the caller's transaction.
    static Result<int64_t> insert_company_rows(sqlite3* conn, const Company& company);

    // Companies and masters (masters.cpp). The *_on reads run on whichever
    // connection they are given: a read connection, or the writer's under
    // the lock.
    static Result<std::vector<Company>> get_companies_on(sqlite3* conn);
    static Result<Company> get_company_on(sqlite3* conn, int64_t company_id);
    Result<int64_t> create_company_locked(const Company& company);
    Result<bool> update_company_locked(const Company& company);
    static Result<std::vector<AccountGroup>> get_groups_on(sqlite3* conn, int64_t company_id);
    static Result<std::vector<Unit>> get_units_on(sqlite3* conn, int64_t company_id);
    static Result<std::vector<Ledger>> get_ledgers_on(sqlite3* conn, int64_t company_id);
    static Result<std::optional<Ledger>> get_ledger_by_id_on(sqlite3* conn, int64_t ledger_id);
    static Result<std::vector<StockItem>> get_stock_items_on(sqlite3* conn, int64_t company_id);
    static Result<std::vector<Godown>> get_godowns_on(sqlite3* conn, int64_t company_id);
    static Result<std::vector<CostCentre>> get_cost_centres_on(sqlite3* conn, int64_t company_id);
    Result<int64_t> create_ledger_locked(const Ledger& ledger);
    Result<int64_t> create_stock_item_locked(const StockItem& item);
    Result<int64_t> create_godown_locked(const Godown& godown);
    Result<int64_t> create_cost_centre_locked(const CostCentre& cost_centre);

    // Look-ups by name (lookup.cpp).
    Result<int64_t> get_or_create_ledger_locked(int64_t company_id, const std::string& name, bool is_debit);
    Result<int64_t> get_or_create_stock_item_locked(int64_t company_id, const std::string& name, double rate);

    // Vouchers (vouchers.cpp).
    static Result<std::vector<Voucher>> get_vouchers_on(sqlite3* conn, int64_t company_id, int64_t limit);
    static Result<std::optional<Voucher>> get_voucher_by_id_on(sqlite3* conn, int64_t voucher_id);
    static Result<std::vector<Voucher>> get_vouchers_between_on(sqlite3* conn, int64_t company_id,
                                                                const std::string& from, const std::string& to);
    Result<int64_t> create_voucher_locked(const Voucher& voucher);
    // The record checks of a new voucher, and its rows (head, lines, audit)
    // written on `conn` inside a transaction that the caller holds open.
    static Status check_new_voucher(const Voucher& voucher);
    static Result<int64_t> insert_voucher_rows(sqlite3* conn, const Voucher& voucher);
    Result<bool> update_voucher_locked(const Voucher& voucher);
    Result<bool> delete_voucher_locked(int64_t voucher_id);

    // Bank reconciliation, company figures, integrity (bank.cpp).
    static Result<BrsReport> get_brs_report_on(sqlite3* conn, int64_t company_id, int64_t ledger_id);
    Result<bool> reconcile_bank_entry_locked(int64_t entry_id, const std::optional<std::string>& bank_date);
    static Result<CompanyStats> get_company_stats_on(sqlite3* conn, int64_t company_id);
    Result<JsonValue> check_integrity_locked();

    // Year end and resets (year_end.cpp).
    Result<JsonValue> rollover_financial_year_locked(int64_t company_id);
    Status load_sample_demo_data_locked(int64_t company_id);
    Status reset_to_clean_company_locked(int64_t company_id, const std::string& name, const std::string& state,
                                         const std::string& state_code, const std::string& gstin);

    // Backup (backup.cpp). The restore proves the upload without the lock
    // and takes it only for the copy into the live file.
    Result<std::vector<std::uint8_t>> export_backup_locked(int64_t company_id);
    Status restore_copy_locked(sqlite3* source);
    class RestoreSource;  // the upload, in memory or in a file (backup.cpp)
    Result<JsonValue> restore_from_source(RestoreSource& source);
    int64_t live_page_size();  // takes the lock
    // The opening steps (schema, migrations, seeding) run on the validation
    // copy of a restore, which stays owned by the caller.
    static Status upgrade_restore_copy(sqlite3* conn);

    // With the lock held, before the books are replaced.
    void books_replaced_locked() { generation_.fetch_add(1); }

    // A read connection lent from the pool for one operation (none when
    // the books cannot be read beside the writer), given back on scope exit.
    struct Reader {
        explicit Reader(Database& db) : owner(db) { conn = db.take_reader(&generation); }
        ~Reader() {
            if (conn) owner.give_back_reader(conn, generation);
        }
        Reader(const Reader&) = delete;
        Reader& operator=(const Reader&) = delete;
        Database& owner;
        sqlite3* conn = nullptr;
        std::uint64_t generation = 0;
    };
    // The pool (database.cpp). A connection opened before the books were
    // last replaced is closed rather than lent or kept.
    sqlite3* take_reader(std::uint64_t* generation);
    void give_back_reader(sqlite3* conn, std::uint64_t generation);

    std::mutex mutex_;
    sqlite3* conn_ = nullptr;
    std::mutex readers_mutex_;
    struct IdleReader {
        sqlite3* conn;
        std::uint64_t generation;
    };
    std::vector<IdleReader> idle_readers_;
    bool readers_enabled_ = false;  // set once by open()
    std::string path_;
    std::atomic<std::uint64_t> generation_{0};
    std::chrono::milliseconds restore_busy_limit_{std::chrono::seconds(10)};
};

}  // namespace zelvora
