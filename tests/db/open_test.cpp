// Opening the books file: schema, migrations of older files, failures.
#include <fstream>
#include <set>
#include <thread>
#include <atomic>

#include "books_fixture.h"

namespace zelvora::testing {
namespace {

// Reads the schema through a connection of its own, so it reports what is in the file and not what
// the Database object believes. The filter leaves out SQLite's internal objects, such as the
// automatic indexes behind UNIQUE constraints and the sequence table of AUTOINCREMENT.
std::set<std::string> names(const std::string& path, const std::string& type) {
    sqlite3* db = nullptr;
    sqlite3_open(path.c_str(), &db);
    sqlite3_stmt* st = nullptr;
    std::set<std::string> out;
    sqlite3_prepare_v2(db, "SELECT name FROM sqlite_master WHERE type = ?1 AND name NOT LIKE 'sqlite_%'", -1, &st,
                       nullptr);
    // SQLITE_TRANSIENT makes SQLite take its own copy of the text, so the binding does not depend
    // on the caller's string.
    sqlite3_bind_text(st, 1, type.c_str(), -1, SQLITE_TRANSIENT);
    while (sqlite3_step(st) == SQLITE_ROW) out.insert(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)));
    // The statement has to go first: sqlite3_close refuses to close a connection that still has
    // one.
    sqlite3_finalize(st);
    sqlite3_close(db);
    return out;
}

// Compared as a whole set, so a table added to or removed from the schema has to be changed here
// as well.
const std::set<std::string> kTables = {"companies",      "account_groups", "units",           "ledgers",
                                       "stock_groups",   "stock_items",    "godowns",         "cost_centres",
                                       "vouchers",       "voucher_entries", "inventory_entries", "audit_trail"};
// Also compared after the rebuild of an older file, because dropping a table drops its indexes
// with it and the upgrade has to bring them back.
const std::set<std::string> kIndexes = {"idx_vouchers_date",     "idx_vouchers_type",    "idx_vouchers_paged",
                                        "idx_v_entries_ledger",  "idx_v_entries_vid",    "idx_v_entries_cover",
                                        "idx_inv_entries_item",  "idx_audit_trail_time", "idx_inv_entries_godown",
                                        "idx_inv_entries_vid",   "idx_vouchers_kind",    "idx_inv_entries_cover"};

struct Output {
    std::string out, err;
};

// Runs f with both output streams redirected and returns what was printed. An ASSERT inside f
// leaves just the lambda, so the captures are still ended here and the calling test goes on.
template <class F>
Output captured(F&& f) {
    ::testing::internal::CaptureStdout();
    ::testing::internal::CaptureStderr();
    f();
    Output o;
    // Fetching the text also ends the capture and restores the stream, so a later call can start
    // afresh.
    o.out = ::testing::internal::GetCapturedStdout();
    o.err = ::testing::internal::GetCapturedStderr();
    return o;
}

// Opening twice must add nothing the second time: the ledgers a new file is given would otherwise
// appear again or change their order.
TEST(OpenTest, FreshFileGetsTheWholeSchemaQuietlyAndReopensUnchanged) {
    TempDir dir;
    const std::string path = dir.file("new.sqlite");
    auto first = captured([&] { ASSERT_TRUE(Database::open(path).ok()); });
    EXPECT_EQ(first.out, "");
    EXPECT_EQ(first.err, "");
    EXPECT_EQ(names(path, "table"), kTables);
    EXPECT_EQ(names(path, "index"), kIndexes);
    // Write-ahead logging is recorded in the file itself, so a separate connection can see it.
    EXPECT_EQ(raw_text(path, "PRAGMA journal_mode"), "wal");

    // The inner query fixes the order by id, so the joined text changes if a ledger is added,
    // renamed or renumbered into another order.
    const std::string before = raw_text(path, "SELECT group_concat(name) FROM (SELECT name FROM ledgers ORDER BY id)");
    auto second = captured([&] {
        auto db = Database::open(path);
        ASSERT_TRUE(db.ok()) << db.error();
        // Foreign key enforcement is a setting of the connection and not of the file. It has to be
        // asked on the handle the Database uses; a separate connection would report its own value.
        auto fk = (*db)->with_connection([](sqlite3* c) {
            sqlite3_stmt* st = nullptr;
            sqlite3_prepare_v2(c, "PRAGMA foreign_keys", -1, &st, nullptr);
            sqlite3_step(st);
            int on = sqlite3_column_int(st, 0);
            sqlite3_finalize(st);
            return on;
        });
        EXPECT_EQ(fk, 1);
    });
    EXPECT_EQ(second.out, "");
    EXPECT_EQ(second.err, "");
    EXPECT_EQ(raw_int(path, "SELECT COUNT(*) FROM ledgers"), 15);
    EXPECT_EQ(raw_text(path, "SELECT group_concat(name) FROM (SELECT name FROM ledgers ORDER BY id)"), before);
}

TEST(OpenTest, FileThatIsNoDatabaseFailsQuietly) {
    TempDir dir;
    const std::string path = dir.file("junk.sqlite");
    // 4096 bytes of 'x' lack the header SQLite looks for. The temporary stream closes at the end
    // of this statement, so the bytes are written before the open.
    std::ofstream(path) << std::string(4096, 'x');
    auto out = captured([&] {
        auto db = Database::open(path);
        ASSERT_FALSE(db.ok());
        EXPECT_EQ(db.error(), "file is not a database");
    });
    EXPECT_EQ(out.out, "");
    EXPECT_EQ(out.err, "");
}

// An older file: vouchers with a short type list, line tables without the
// columns added later.
void make_old_file(const std::string& path, bool vouchers_without_place_of_supply) {
    // Starts from a current file so that the company, ledgers and stock item named by the inserted
    // rows already exist. A failure here leaves just this helper, not the test that called it.
    ASSERT_TRUE(Database::open(path).ok());
    // With this column the old table has eleven columns, without it ten. That difference decides
    // whether the rebuild can copy the rows.
    const std::string place = vouchers_without_place_of_supply ? "" : " place_of_supply TEXT,";
    // Foreign keys are off while the three tables are replaced. The ids are chosen with gaps, 7
    // and 9 for vouchers, 21 to 24 and 31 for lines, so a migration that numbered rows afresh
    // would be noticed.
    raw_exec(path,
             "PRAGMA foreign_keys=OFF;"
             "DROP TABLE inventory_entries; DROP TABLE voucher_entries; DROP TABLE vouchers;"
             "CREATE TABLE vouchers (id INTEGER PRIMARY KEY AUTOINCREMENT,"
             " company_id INTEGER NOT NULL REFERENCES companies(id) ON DELETE CASCADE,"
             " voucher_type TEXT NOT NULL CHECK (voucher_type IN ('Sales','Purchase','Payment','Receipt')),"
             " voucher_number TEXT NOT NULL, date TEXT NOT NULL,"
             " party_ledger_id INTEGER REFERENCES ledgers(id) ON DELETE SET NULL, narration TEXT," +
                 place +
                 " is_invoice INTEGER DEFAULT 1, total_amount REAL NOT NULL DEFAULT 0.0,"
                 " created_at TIMESTAMP DEFAULT CURRENT_TIMESTAMP, UNIQUE(company_id, voucher_type, voucher_number));"
                 "CREATE TABLE voucher_entries (id INTEGER PRIMARY KEY AUTOINCREMENT,"
                 " voucher_id INTEGER NOT NULL REFERENCES vouchers(id) ON DELETE CASCADE,"
                 " ledger_id INTEGER NOT NULL REFERENCES ledgers(id), amount REAL NOT NULL,"
                 " is_debit INTEGER NOT NULL, bill_ref_type TEXT DEFAULT 'New Ref', bill_ref_no TEXT);"
                 "CREATE TABLE inventory_entries (id INTEGER PRIMARY KEY AUTOINCREMENT,"
                 " voucher_id INTEGER NOT NULL REFERENCES vouchers(id) ON DELETE CASCADE,"
                 " stock_item_id INTEGER NOT NULL REFERENCES stock_items(id), quantity REAL NOT NULL,"
                 " rate REAL NOT NULL, amount REAL NOT NULL, discount_pct REAL DEFAULT 0.0);"
                 "INSERT INTO vouchers (id, company_id, voucher_type, voucher_number, date, party_ledger_id,"
                 " narration, total_amount) VALUES (7, 1, 'Sales', 'S-7', '2026-04-03', 12, 'old one', 1180),"
                 " (9, 1, 'Receipt', 'R-9', '2026-04-04', NULL, NULL, 500);"
                 "INSERT INTO voucher_entries (id, voucher_id, ledger_id, amount, is_debit, bill_ref_no) VALUES"
                 " (21, 7, 12, 1180, 1, 'INV-7'), (22, 7, 9, 1180, 0, NULL), (23, 9, 2, 500, 1, NULL),"
                 " (24, 9, 12, 500, 0, NULL);"
                 "INSERT INTO inventory_entries (id, voucher_id, stock_item_id, quantity, rate, amount)"
                 " VALUES (31, 7, 1, 2, 590, 1180);");
}

TEST(OpenTest, OldVouchersTableIsRebuiltKeepingIdsAndLines) {
    TempDir dir;
    const std::string path = dir.file("old.sqlite");
    make_old_file(path, false);

    // Declared outside the lambda so that the opened books outlive the capture and can be read
    // below.
    std::shared_ptr<Database> db;
    auto out = captured([&] {
        auto opened = Database::open(path);
        ASSERT_TRUE(opened.ok()) << opened.error();
        db = *opened;
    });
    EXPECT_EQ(out.out,
              "[Database] Upgrading vouchers schema to 24 Tally voucher types...\n"
              "[Database] Vouchers schema upgrade complete.\n");
    EXPECT_EQ(out.err, "");
    // The old file lost the indexes of the three replaced tables, so the full set shows they were
    // created again.
    EXPECT_EQ(names(path, "index"), kIndexes);

    auto v7 = db->get_voucher_by_id(7);
    ASSERT_TRUE(v7.ok()) << v7.error();
    ASSERT_TRUE(v7->has_value());
    const Voucher& v = **v7;
    EXPECT_EQ(v.voucher_number, "S-7");
    EXPECT_EQ(v.narration, "old one");
    EXPECT_EQ(v.total_amount, 1180.0);
    // The lines refer to their voucher with ON DELETE CASCADE. Dropping the old vouchers table
    // with foreign keys in force would delete them, so their survival is part of what the rebuild
    // has to ensure.
    ASSERT_EQ(v.entries.size(), 2u);
    EXPECT_EQ(v.entries[0].id, 21);
    EXPECT_EQ(v.entries[0].bill_ref_no, "INV-7");
    // The old line table had no such column; it is added on opening, and rows from before read as
    // absent. The same holds for godown_id below.
    EXPECT_EQ(v.entries[0].bank_date, std::nullopt);
    EXPECT_EQ(v.entries[1].id, 22);
    ASSERT_EQ(v.inventory.size(), 1u);
    EXPECT_EQ(v.inventory[0].id, 31);
    EXPECT_EQ(v.inventory[0].godown_id, std::nullopt);

    // The new type list is in force and ids go on from the highest copied.
    Voucher order = sales_voucher("SO-1", 100);
    // The old table's CHECK knew four types, and this was not one of them.
    order.voucher_type = "Sales Order";
    auto id = db->create_voucher(order);
    ASSERT_TRUE(id.ok()) << id.error();
    // The copied ids end at 9, so the next is 10.
    EXPECT_EQ(*id, 10);
    // Lets go of this handle so that the file is opened anew below. The second open must find
    // nothing left to upgrade and print nothing.
    db.reset();

    auto again = captured([&] { ASSERT_TRUE(Database::open(path).ok()); });
    EXPECT_EQ(again.out, "");
}

// The rebuild is undone as a whole when the copy fails: both vouchers remain, and the half-made
// vouchers_new is gone. The columns added to the line tables are not part of what is undone, so a
// later open meets them already in place.
TEST(OpenTest, FailedRebuildFailsTheOpenAndKeepsTheOldTable) {
    TempDir dir;
    const std::string path = dir.file("odd.sqlite");
    make_old_file(path, true);  // ten columns: the copy by position cannot work

    auto out = captured([&] { EXPECT_FALSE(Database::open(path).ok()); });
    EXPECT_NE(out.err.find("[DB-FAIL] run_migrations: "), std::string::npos) << out.err;
    EXPECT_NE(out.err.find("SQLite error 1 (SQL logic error): "), std::string::npos) << out.err;
    EXPECT_EQ(raw_int(path, "SELECT COUNT(*) FROM vouchers"), 2);
    EXPECT_EQ(raw_int(path, "SELECT COUNT(*) FROM sqlite_master WHERE name = 'vouchers_new'"), 0);
    EXPECT_EQ(raw_text(path, "SELECT narration FROM vouchers WHERE id = 7"), "old one");
    // The added line columns stay added.
    EXPECT_EQ(raw_int(path, "SELECT COUNT(*) FROM pragma_table_info('voucher_entries') WHERE name = 'bank_date'"), 1);
}

// A callback can leave a transaction open on the shared connection. The next operation must not
// work inside it, or its own changes would hang on a commit that nobody makes.
TEST_F(BooksTest, TransactionLeftOpenByOwnSqlIsRolledBack) {
    db_->with_connection([](sqlite3* c) {
        sqlite3_exec(c, "BEGIN; DELETE FROM godowns;", nullptr, nullptr, nullptr);
    });
    auto godowns = db_->get_godowns(1);
    ASSERT_TRUE(godowns.ok()) << godowns.error();
    // All three godowns are back, so the open DELETE was rolled back and not committed.
    EXPECT_EQ(godowns->size(), 3u);
    // SQLite does not nest BEGIN, so a transaction still open here could get in the way of a write
    // that starts its own.
    EXPECT_TRUE(db_->create_voucher(sales_voucher("S-1", 10)).ok());
}

TEST_F(BooksTest, LedgerInUseCannotBeDeletedAndDeletedVoucherTakesItsLines) {
    auto id = db_->create_voucher(sales_voucher("S-1", 100));
    ASSERT_TRUE(id.ok()) << id.error();
    // The message is read inside the callback, on the same connection and right after the
    // statement, because later calls replace it. Ledger 9 has to be one that sales_voucher posts
    // to, or the deletion would succeed.
    std::string err = db_->with_connection([](sqlite3* c) {
        sqlite3_exec(c, "DELETE FROM ledgers WHERE id = 9", nullptr, nullptr, nullptr);
        return std::string(sqlite3_errmsg(c));
    });
    EXPECT_EQ(err, "FOREIGN KEY constraint failed");
    ASSERT_TRUE(db_->delete_voucher(*id).ok());
    // S-1 was the one voucher in the books, so an empty table means its lines went with it.
    EXPECT_EQ(raw_int(path_, "SELECT COUNT(*) FROM voucher_entries"), 0);
}

// Two writers and one reader use a single Database at once, and the reader also goes through
// with_connection, so both ways to the connection compete with the writes.
TEST_F(BooksTest, ThreadsShareTheHandle) {
    std::vector<std::thread> threads;
    // Atomic because three threads count into it.
    std::atomic<int> failures{0};
    for (int t = 0; t < 2; ++t)
        threads.emplace_back([&, t] {
            for (int i = 0; i < 40; ++i)
                if (!db_->create_voucher(sales_voucher("T" + std::to_string(t) + "-" + std::to_string(i), 10)).ok())
                    ++failures;
        });
    threads.emplace_back([&] {
        for (int i = 0; i < 20; ++i) {
            if (!db_->get_vouchers(1, 200).ok()) ++failures;
            db_->with_connection([](sqlite3* c) { sqlite3_exec(c, "SELECT 1", nullptr, nullptr, nullptr); });
        }
    });
    // The threads hold references to failures and the fixture, so they must be joined before the
    // count is read and the test ends.
    for (auto& th : threads) th.join();
    EXPECT_EQ(failures.load(), 0);
    // 2 writers with 40 vouchers each make 80; a smaller number would mean that a write reported
    // as successful was lost.
    EXPECT_EQ(db_->get_vouchers(1, -1)->size(), 80u);
}

}  // namespace
}  // namespace zelvora::testing
