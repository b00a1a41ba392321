// The schema of the books file and the migrations that bring an older file
// up to date. The file carries no version number: the migrations look at
// the tables themselves.
#include <cstdio>
#include <string>

#include "db/database.h"
#include "db/sqlite.h"

namespace zelvora {

namespace {

// The table definition without its name, used for vouchers in kSchema and for vouchers_new in
// kVouchersRebuild, so a new file and an upgraded one get the same table. The rebuild copies with
// SELECT *, by position: the eleven columns must keep the number and order they have in the older
// table, or the copy fails or puts values in the wrong place. The UNIQUE constraint includes the
// type, so a Sales and a Purchase voucher of one company may both be number 1.
#define ZELVORA_VOUCHERS_COLUMNS                                                                          \
    " (\n"                                                                                                \
    "    id INTEGER PRIMARY KEY AUTOINCREMENT,\n"                                                         \
    "    company_id INTEGER NOT NULL REFERENCES companies(id) ON DELETE CASCADE,\n"                       \
    "    voucher_type TEXT NOT NULL CHECK (voucher_type IN ('Sales', 'Purchase', 'Payment', 'Receipt',\n" \
    "        'Contra', 'Journal', 'Credit Note', 'Debit Note', 'Delivery Note', 'Receipt Note',\n"        \
    "        'Stock Journal', 'Physical Stock', 'Sales Order', 'Purchase Order', 'Rejections In',\n"      \
    "        'Rejections Out', 'Material In', 'Material Out', 'Job Work In Order',\n"                     \
    "        'Job Work Out Order', 'Memorandum', 'Reversing Journal', 'Payroll', 'Attendance')),\n"       \
    "    voucher_number TEXT NOT NULL,\n"                                                                 \
    "    date TEXT NOT NULL,\n"                                                                           \
    "    party_ledger_id INTEGER REFERENCES ledgers(id) ON DELETE SET NULL,\n"                            \
    "    narration TEXT,\n"                                                                               \
    "    place_of_supply TEXT,\n"                                                                         \
    "    is_invoice INTEGER DEFAULT 1,\n"                                                                 \
    "    total_amount REAL NOT NULL DEFAULT 0.0,\n"                                                       \
    "    created_at TIMESTAMP DEFAULT CURRENT_TIMESTAMP,\n"                                               \
    "    UNIQUE (company_id, voucher_type, voucher_number)\n"                                             \
    ");\n"

// Kept apart from the columns because dropping the old table drops its indexes too; the rebuild
// creates them again, after the rename, when the name vouchers means the new table. In
// idx_vouchers_paged the id follows the date, so vouchers of one day have a fixed order from page
// to page.
#define ZELVORA_VOUCHERS_INDEXES                                                                       \
    "CREATE INDEX IF NOT EXISTS idx_vouchers_date ON vouchers(company_id, date);\n"                    \
    "CREATE INDEX IF NOT EXISTS idx_vouchers_type ON vouchers(company_id, voucher_type);\n"            \
    "CREATE INDEX IF NOT EXISTS idx_vouchers_paged ON vouchers(company_id, date DESC, id DESC);\n"         \
    "CREATE INDEX IF NOT EXISTS idx_vouchers_kind ON vouchers(company_id, date, voucher_type);\n"

// Statements run one after another outside a transaction; a table that
// exists keeps its definition, so the batch also runs on an older file.
constexpr const char* kSchema =
    "CREATE TABLE IF NOT EXISTS companies (\n"
    "    id INTEGER PRIMARY KEY AUTOINCREMENT,\n"
    "    name TEXT NOT NULL UNIQUE,\n"
    "    financial_year_from TEXT NOT NULL DEFAULT '2026-04-01',\n"
    "    books_from TEXT NOT NULL DEFAULT '2026-04-01',\n"
    "    state TEXT NOT NULL DEFAULT 'Delhi',\n"
    "    state_code TEXT NOT NULL DEFAULT '07',\n"
    "    pincode TEXT DEFAULT '110001',\n"
    "    gstin TEXT DEFAULT '',\n"
    "    pan TEXT DEFAULT '',\n"
    "    currency_symbol TEXT DEFAULT '\u20b9',\n"
    "    phone TEXT DEFAULT '',\n"
    "    email TEXT DEFAULT '',\n"
    "    created_at TIMESTAMP DEFAULT CURRENT_TIMESTAMP\n"
    ");\n"
    "CREATE TABLE IF NOT EXISTS account_groups (\n"
    "    id INTEGER PRIMARY KEY AUTOINCREMENT,\n"
    "    company_id INTEGER NOT NULL REFERENCES companies(id) ON DELETE CASCADE,\n"
    "    name TEXT NOT NULL,\n"
    "    parent_id INTEGER REFERENCES account_groups(id) ON DELETE RESTRICT,\n"
    "    nature TEXT NOT NULL CHECK (nature IN ('Assets', 'Liabilities', 'Income', 'Expenses')),\n"
    "    is_primary INTEGER DEFAULT 0,\n"
    "    UNIQUE (company_id, name)\n"
    ");\n"
    "CREATE TABLE IF NOT EXISTS units (\n"
    "    id INTEGER PRIMARY KEY AUTOINCREMENT,\n"
    "    company_id INTEGER NOT NULL REFERENCES companies(id) ON DELETE CASCADE,\n"
    "    symbol TEXT NOT NULL,\n"
    "    formal_name TEXT NOT NULL,\n"
    "    uqc TEXT DEFAULT 'OTH',\n"
    "    decimal_places INTEGER DEFAULT 0,\n"
    "    UNIQUE (company_id, symbol)\n"
    ");\n"
    "CREATE TABLE IF NOT EXISTS ledgers (\n"
    "    id INTEGER PRIMARY KEY AUTOINCREMENT,\n"
    "    company_id INTEGER NOT NULL REFERENCES companies(id) ON DELETE CASCADE,\n"
    "    name TEXT NOT NULL,\n"
    "    group_id INTEGER NOT NULL REFERENCES account_groups(id) ON DELETE RESTRICT,\n"
    "    opening_balance REAL DEFAULT 0.0,\n"
    "    is_debit INTEGER DEFAULT 1,\n"
    "    address TEXT,\n"
    "    state TEXT,\n"
    "    state_code TEXT,\n"
    "    pincode TEXT,\n"
    "    pan TEXT,\n"
    "    gstin TEXT,\n"
    "    registration_type TEXT DEFAULT 'Regular'\n"
    "        CHECK (registration_type IN ('Regular', 'Composition', 'Unregistered', 'Consumer')),\n"
    "    bank_name TEXT,\n"
    "    account_no TEXT,\n"
    "    ifsc_code TEXT,\n"
    "    credit_period_days INTEGER DEFAULT 0,\n"
    "    credit_limit REAL DEFAULT 0.0,\n"
    "    created_at TIMESTAMP DEFAULT CURRENT_TIMESTAMP,\n"
    "    UNIQUE (company_id, name)\n"
    ");\n"
    "CREATE TABLE IF NOT EXISTS stock_groups (\n"
    "    id INTEGER PRIMARY KEY AUTOINCREMENT,\n"
    "    company_id INTEGER NOT NULL REFERENCES companies(id) ON DELETE CASCADE,\n"
    "    name TEXT NOT NULL,\n"
    "    parent_id INTEGER REFERENCES stock_groups(id) ON DELETE RESTRICT,\n"
    "    UNIQUE (company_id, name)\n"
    ");\n"
    "CREATE TABLE IF NOT EXISTS stock_items (\n"
    "    id INTEGER PRIMARY KEY AUTOINCREMENT,\n"
    "    company_id INTEGER NOT NULL REFERENCES companies(id) ON DELETE CASCADE,\n"
    "    name TEXT NOT NULL,\n"
    "    stock_group_id INTEGER REFERENCES stock_groups(id) ON DELETE SET NULL,\n"
    "    unit_id INTEGER NOT NULL REFERENCES units(id) ON DELETE RESTRICT,\n"
    "    hsn_sac TEXT,\n"
    "    taxability TEXT DEFAULT 'Taxable' CHECK (taxability IN ('Taxable', 'Exempt', 'Nil Rated')),\n"
    "    gst_rate REAL DEFAULT 18.0,\n"
    "    opening_qty REAL DEFAULT 0.0,\n"
    "    opening_rate REAL DEFAULT 0.0,\n"
    "    opening_val REAL DEFAULT 0.0,\n"
    "    created_at TIMESTAMP DEFAULT CURRENT_TIMESTAMP,\n"
    "    UNIQUE (company_id, name)\n"
    ");\n"
    "CREATE TABLE IF NOT EXISTS godowns (\n"
    "    id INTEGER PRIMARY KEY AUTOINCREMENT,\n"
    "    company_id INTEGER NOT NULL REFERENCES companies(id) ON DELETE CASCADE,\n"
    "    name TEXT NOT NULL,\n"
    "    address TEXT,\n"
    "    UNIQUE (company_id, name)\n"
    ");\n"
    "CREATE TABLE IF NOT EXISTS cost_centres (\n"
    "    id INTEGER PRIMARY KEY AUTOINCREMENT,\n"
    "    company_id INTEGER NOT NULL REFERENCES companies(id) ON DELETE CASCADE,\n"
    "    name TEXT NOT NULL,\n"
    "    category TEXT DEFAULT 'Primary',\n"
    "    UNIQUE (company_id, name)\n"
    ");\n"
    "CREATE TABLE IF NOT EXISTS vouchers" ZELVORA_VOUCHERS_COLUMNS
    "CREATE TABLE IF NOT EXISTS voucher_entries (\n"
    "    id INTEGER PRIMARY KEY AUTOINCREMENT,\n"
    "    voucher_id INTEGER NOT NULL REFERENCES vouchers(id) ON DELETE CASCADE,\n"
    "    ledger_id INTEGER NOT NULL REFERENCES ledgers(id) ON DELETE RESTRICT,\n"
    "    amount REAL NOT NULL,\n"
    "    is_debit INTEGER NOT NULL,\n"
    "    bill_ref_type TEXT DEFAULT 'New Ref'\n"
    "        CHECK (bill_ref_type IN ('New Ref', 'Agst Ref', 'Advance', 'On Account')),\n"
    "    bill_ref_no TEXT,\n"
    "    bank_date TEXT,\n"
    "    cost_centre_id INTEGER REFERENCES cost_centres(id) ON DELETE SET NULL\n"
    ");\n"
    "CREATE TABLE IF NOT EXISTS inventory_entries (\n"
    "    id INTEGER PRIMARY KEY AUTOINCREMENT,\n"
    "    voucher_id INTEGER NOT NULL REFERENCES vouchers(id) ON DELETE CASCADE,\n"
    "    stock_item_id INTEGER NOT NULL REFERENCES stock_items(id) ON DELETE RESTRICT,\n"
    "    godown_id INTEGER REFERENCES godowns(id) ON DELETE SET NULL,\n"
    "    batch_no TEXT,\n"
    "    mfg_date TEXT,\n"
    "    expiry_date TEXT,\n"
    "    quantity REAL NOT NULL,\n"
    "    rate REAL NOT NULL,\n"
    "    amount REAL NOT NULL,\n"
    "    discount_pct REAL DEFAULT 0.0\n"
    ");\n"
    ZELVORA_VOUCHERS_INDEXES
    "CREATE INDEX IF NOT EXISTS idx_v_entries_ledger ON voucher_entries(ledger_id);\n"
    "CREATE INDEX IF NOT EXISTS idx_v_entries_vid ON voucher_entries(voucher_id);\n"
    "CREATE INDEX IF NOT EXISTS idx_v_entries_cover ON voucher_entries(voucher_id, ledger_id, is_debit, amount);\n"
    "CREATE INDEX IF NOT EXISTS idx_inv_entries_item ON inventory_entries(stock_item_id);\n"
    "CREATE INDEX IF NOT EXISTS idx_inv_entries_cover ON inventory_entries(voucher_id, stock_item_id, quantity, amount);\n"
    "CREATE TABLE IF NOT EXISTS audit_trail (\n"
    "    id INTEGER PRIMARY KEY AUTOINCREMENT,\n"
    "    company_id INTEGER NOT NULL REFERENCES companies(id) ON DELETE CASCADE,\n"
    "    timestamp TIMESTAMP DEFAULT CURRENT_TIMESTAMP,\n"
    "    action TEXT NOT NULL,\n"
    "    voucher_id INTEGER,\n"
    "    voucher_type TEXT,\n"
    "    voucher_number TEXT,\n"
    "    amount REAL,\n"
    "    user TEXT DEFAULT 'Admin',\n"
    "    details TEXT\n"
    ");\n"
    "CREATE INDEX IF NOT EXISTS idx_audit_trail_time ON audit_trail(company_id, timestamp DESC);\n";

// Columns added after the first files were written; on an up-to-date file
// each fails with "duplicate column name", which is expected and dropped.
constexpr const char* kColumnAdds[] = {
    "ALTER TABLE inventory_entries ADD COLUMN godown_id INTEGER",
    "ALTER TABLE inventory_entries ADD COLUMN batch_no TEXT",
    "ALTER TABLE inventory_entries ADD COLUMN mfg_date TEXT",
    "ALTER TABLE inventory_entries ADD COLUMN expiry_date TEXT",
    "ALTER TABLE voucher_entries ADD COLUMN bank_date TEXT",
    "ALTER TABLE voucher_entries ADD COLUMN cost_centre_id INTEGER",
};

// The rebuild of a vouchers table that predates the 24 voucher types. Ids
// are copied, so ledger and item lines keep pointing at their vouchers.
constexpr const char* kVouchersRebuild =
    "CREATE TABLE vouchers_new" ZELVORA_VOUCHERS_COLUMNS
    "INSERT INTO vouchers_new SELECT * FROM vouchers;\n"
    "DROP TABLE vouchers;\n"
    "ALTER TABLE vouchers_new RENAME TO vouchers;\n"
    ZELVORA_VOUCHERS_INDEXES;

#undef ZELVORA_VOUCHERS_COLUMNS
#undef ZELVORA_VOUCHERS_INDEXES

Status rebuild_vouchers(sqlite3* db, int* failure_code) {
    // Foreign keys off, so dropping the old table neither deletes nor checks
    // the lines that refer to it. The pragma is a no-op inside a
    // transaction, hence before BEGIN.
    if (auto st = sqlite::exec(db, "PRAGMA foreign_keys=off;"); !st.ok()) return st;
    Status result;
    {
        // A plain BEGIN is deferred in SQLite: the write lock is taken by the first statement that
        // writes, so a busy database can show up in the exec below and not here.
        auto tx = sqlite::Transaction::begin(db, "BEGIN TRANSACTION");
        if (!tx.ok()) {
            result = tx.take_error();
        } else if (auto st = sqlite::exec(db, kVouchersRebuild); !st.ok()) {
            result = st;  // the guard rolls back: the old table keeps every row
        } else {
            result = tx->commit();
        }
        if (!result.ok() && failure_code) *failure_code = sqlite3_extended_errcode(db);
    }
    // Runs after success and failure alike; without it this connection would go on with no
    // cascades and no reference checks.
    auto on = sqlite::exec(db, "PRAGMA foreign_keys=on;");
    if (result.ok() && !on.ok()) return on;
    return result;
}

}  // namespace

// Can run on every start, since each statement is an IF NOT EXISTS. For the same reason a column
// added to kSchema alone does not reach an existing table; it needs an entry in kColumnAdds as
// well.
Status Database::init_tables_locked() { return sqlite::exec(conn_, kSchema); }

// Expects the tables to exist, so init_tables_locked has to run first. Each step recognises work
// already done, which allows a run on every start. The godown index is created here and not in
// kSchema because an older inventory_entries has no godown_id until the column adds have run. Only
// a failed rebuild is returned to the caller.
Status Database::run_migrations_locked(int* failure_code) {
    // Run one by one, not as a batch, so a column that is already there does not stop the next: a
    // file with godown_id but no batch_no still gets batch_no.
    for (const char* sql : kColumnAdds) (void)sqlite::exec(conn_, sql);
    (void)sqlite::exec(conn_, "CREATE INDEX IF NOT EXISTS idx_inv_entries_godown ON inventory_entries(godown_id)");
    // Item lines are read, altered and cascaded away by voucher; without this
    // every voucher deletion or alteration scans all the item lines.
    (void)sqlite::exec(conn_, "CREATE INDEX IF NOT EXISTS idx_inv_entries_vid ON inventory_entries(voucher_id)");

    // Stays empty if the read below fails. Empty text counts as out of date, so the rebuild is
    // then tried and its error, if any, is the one returned.
    std::string definition;
    // SQLite keeps the text of each CREATE TABLE in sqlite_master, so the CHECK list of voucher
    // types can be read from there.
    if (auto st = sqlite::Statement::prepare(
            conn_, "SELECT sql FROM sqlite_master WHERE type = 'table' AND name = 'vouchers'");
        st.ok()) {
        auto sql = sqlite::query_one<std::string>(*st, [](sqlite::RowReader& r) {
            std::string text;
            r >> text;
            return text;
        });
        if (sql.ok()) definition = std::move(*sql);
    }
    // "Sales Order" serves as the mark of the current type list. After a rebuild the stored
    // definition contains it, so the next run ends here. A type added to the list later would not
    // reach files that already carry this mark; that change needs a test for the new name.
    if (definition.find("Sales Order") != std::string::npos) return {};

    std::printf("[Database] Upgrading vouchers schema to 24 Tally voucher types...\n");
    // Flushed at once so the line is visible while the copy runs, even where stdout is buffered.
    std::fflush(stdout);
    if (auto st = rebuild_vouchers(conn_, failure_code); !st.ok()) return st;
    std::printf("[Database] Vouchers schema upgrade complete.\n");
    std::fflush(stdout);
    return {};
}

}  // namespace zelvora
