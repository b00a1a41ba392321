// Backup export and restore: the file layout, round trips, and refusals
// that must leave the live books and the temp folder untouched.
#include <sqlite3.h>
#include <sys/stat.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <atomic>
#include <chrono>
#include <functional>
#include <iterator>
#include <thread>

#include "books_fixture.h"
#include "db/sha256.h"
#include "db/sqlite.h"

namespace zelvora::testing {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

// The high half of each byte comes first, so 0xba is written "ba", the order in which digests are
// usually quoted.
std::string hex(const crypto::Sha256Digest& d) {
    static const char* digits = "0123456789abcdef";
    std::string out;
    for (auto b : d) {
        out += digits[b >> 4];
        out += digits[b & 15];
    }
    return out;
}

// The third message is 56 bytes long: with the padding byte and the 8-byte length it needs 65
// bytes, one more than a 64-byte block, so the padding spills into a second block.
TEST(Sha256, KnownVectors) {
    struct Case {
        std::string input;
        const char* digest;
    };
    const Case cases[] = {
        {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
        {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
        {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
         "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
    };
    for (const auto& c : cases) EXPECT_EQ(hex(crypto::sha256(c.input)), c.digest) << c.input;
    // Fed in pieces, the digest is the same.
    crypto::Sha256 h;
    // Neither piece fills a block, so the hash has to carry the unfinished bytes from one update
    // to the next.
    h.update("a", 1);
    h.update("bc", 2);
    EXPECT_EQ(hex(h.finish()), cases[0].digest);
}

// Reads n bytes, at most 8, with the highest first: 00 00 00 05 gives 5. It does not check the
// length of b, so callers must make sure that at + n lies inside it.
uint64_t be(const Bytes& b, size_t at, int n) {
    uint64_t v = 0;
    for (int i = 0; i < n; ++i) v = (v << 8) | b[at + i];
    return v;
}

Bytes read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    // Reads raw bytes, so none are skipped as white space. A file that cannot be opened gives an
    // empty vector, which the size checks of the tests then catch.
    return Bytes(std::istreambuf_iterator<char>(in), {});
}

void write_file(const std::string& path, const Bytes& b) {
    // Truncation matters because restore() reuses one upload name: a shorter image must not keep
    // the tail of a longer one.
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(b.data()), static_cast<std::streamsize>(b.size()));
}

// Wraps a payload the way an export does: "ZVB1" at 0, time at 4, company id at 12, payload length
// at 16, digest at 24 and the payload from 56. Time and company id stay zero, which restore
// accepts.
Bytes zvb_of(const Bytes& payload) {
    Bytes out(56, 0);
    std::memcpy(out.data(), "ZVB1", 4);
    // Highest byte first: the shift runs from 56 down to 0. A payload of 300 bytes (0x012C) puts
    // 01 in byte 22 and 2C in byte 23.
    for (int i = 0; i < 8; ++i) out[16 + i] = static_cast<uint8_t>(uint64_t(payload.size()) >> (56 - 8 * i));
    auto d = crypto::sha256(payload.data(), payload.size());
    std::memcpy(out.data() + 24, d.data(), 32);
    out.insert(out.end(), payload.begin(), payload.end());
    return out;
}

// Gives each test books with two sales vouchers and a temp folder of its own, with TMPDIR pointing
// there. The helpers follow one pattern: take a fingerprint of the books, export or build an
// image, restore it, and compare the fingerprint again.
class BackupTest : public BooksTest {
protected:
    void SetUp() override {
        // Has to run first, since the lines below use the dir_ and db_ of the base fixture.
        BooksTest::SetUp();
        // Temp files of export and restore go here, so a test can see that
        // none is left behind.
        tmp_ = dir_.file("tmp");
        fs::create_directory(tmp_);
        // Copied into a string before setenv runs, because the pointer from getenv may no longer
        // hold the old value afterwards.
        if (const char* old = std::getenv("TMPDIR")) old_tmpdir_ = old;
        setenv("TMPDIR", tmp_.c_str(), 1);
        // Later tests count on exactly these two vouchers, and on the first one having id 1.
        ASSERT_TRUE(db_->create_voucher(sales_voucher("S-1", 1000)).ok());
        ASSERT_TRUE(db_->create_voucher(sales_voucher("S-2", 2000)).ok());
    }
    void TearDown() override {
        // The environment belongs to the whole process, so the old value is put back for the tests
        // that follow. A variable that was not set before is removed, not left empty.
        if (old_tmpdir_) setenv("TMPDIR", old_tmpdir_->c_str(), 1);
        else unsetenv("TMPDIR");
    }

    bool tmp_is_empty() const { return fs::is_empty(tmp_); }

    // What the books hold: a digest of their compacted image past its
    // 100-byte file header (whose change counters move on every copy), and
    // a few figures read through a side connection to make a difference
    // readable.
    // Every row of every table, the restore's own audit rows left out: what
    // the books hold, whatever the pages look like.
    std::string rows_digest() const {
        std::string all;
        sqlite3* c = nullptr;
        if (sqlite3_open_v2(path_.c_str(), &c, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) return "";
        std::vector<std::string> tables;
        sqlite3_stmt* st = nullptr;
        // Tables come in name order, so the order in which they were created does not affect the
        // digest. sqlite_sequence only holds SQLite's own autoincrement counters and is left out.
        sqlite3_prepare_v2(c, "SELECT name FROM sqlite_master WHERE type = 'table' AND name <> 'sqlite_sequence' ORDER BY name", -1, &st, nullptr);
        while (sqlite3_step(st) == SQLITE_ROW) tables.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)));
        sqlite3_finalize(st);
        for (const auto& t : tables) {
            // A successful restore adds its own RESTORE rows; counting them would make every round
            // trip look like a change. The rowid order makes the result repeatable.
            const std::string sql = "SELECT * FROM \"" + t + "\"" +
                                    (t == "audit_trail" ? " WHERE action <> 'RESTORE'" : "") + " ORDER BY rowid";
            if (sqlite3_prepare_v2(c, sql.c_str(), -1, &st, nullptr) != SQLITE_OK) continue;
            // The name is added even when the table has no rows, so an empty table that appears or
            // vanishes still changes the digest.
            all += t + ":";
            while (sqlite3_step(st) == SQLITE_ROW)
                for (int i = 0; i < sqlite3_column_count(st); ++i) {
                    // Every value is read as text, whatever its type, and a null becomes the word
                    // NULL because a null pointer cannot be appended to a string.
                    const unsigned char* v = sqlite3_column_text(st, i);
                    all += v ? reinterpret_cast<const char*>(v) : "NULL";
                    all += '|';
                }
            sqlite3_finalize(st);
        }
        sqlite3_close(c);
        return hex(crypto::sha256(reinterpret_cast<const std::uint8_t*>(all.data()), all.size()));
    }

    std::string fingerprint() const {
        // The rows alone would not show an added index, view or trigger; the count of
        // sqlite_master in the query below does.
        const std::string digest = rows_digest();
        return digest + "|" + raw_text(path_,
                        "SELECT (SELECT group_concat(name, ',') FROM companies) || '|' || "
                        "(SELECT COUNT(*) FROM vouchers) || '|' || (SELECT TOTAL(amount) FROM voucher_entries) || '|' || "
                        "(SELECT COUNT(*) FROM ledgers) || '|' || (SELECT COUNT(*) FROM audit_trail WHERE action <> 'RESTORE') || '|' || "
                        "(SELECT COUNT(*) FROM sqlite_master)");
    }

    // A plain SQLite image of the current books, changed by `sql` first.
    Bytes image_with(const std::string& sql) {
        // VACUUM INTO refuses a target file that already has content, so each image gets a new
        // number.
        const std::string copy = dir_.file("image-" + std::to_string(++images_) + ".sqlite");
        // Writes a complete, compacted copy into a single file, including what still sits in the
        // write-ahead log. The caller's sql then runs on that copy and the live books stay as they
        // are.
        raw_exec(path_, "VACUUM INTO '" + copy + "'");
        if (!sql.empty()) raw_exec(copy, sql);
        return read_file(copy);
    }

    Bytes export_ok(int64_t company_id = 1) {
        auto bytes = db_->export_backup_bytes(company_id);
        // EXPECT and not ASSERT, because ASSERT returns without a value and cannot be used in a
        // function that returns one. After a failure the caller gets an empty vector.
        EXPECT_TRUE(bytes.ok()) << bytes.error();
        return bytes.ok() ? *bytes : Bytes{};
    }

    // Restores the bytes through the in-memory path, or through a file.
    Result<JsonValue> restore(const Bytes& b, bool from_file) {
        if (!from_file) return db_->restore_from_backup_bytes(b);
        const std::string upload = dir_.file("upload.bin");
        write_file(upload, b);
        return db_->restore_from_backup_file(upload);
    }

    std::string tmp_;
    // Empty means that TMPDIR was not set before the test, which TearDown must tell apart from an
    // empty value.
    std::optional<std::string> old_tmpdir_;
    int images_ = 0;
};

TEST_F(BackupTest, ExportHeaderAndPayload) {
    ASSERT_TRUE(db_->create_company(company_named("Second Books")).ok());
    const auto before = std::chrono::system_clock::now();
    Bytes b = export_ok(5);  // no company 5: the image still holds every company
    // Stops the test here, since the checks below index into the header and a short export would
    // make them read past the end.
    ASSERT_GT(b.size(), 56u + 4096u);
    EXPECT_EQ(std::string(b.begin(), b.begin() + 4), "ZVB1");
    // The header time is in whole seconds since the epoch and is taken after `before`, so a gap of
    // up to five seconds is allowed.
    const auto now = std::chrono::duration_cast<std::chrono::seconds>(before.time_since_epoch()).count();
    EXPECT_LE(std::llabs(static_cast<long long>(be(b, 4, 8)) - now), 5);
    EXPECT_EQ(be(b, 12, 4), 5u);
    // Together with byte 15 this pins the byte order: id 5 is stored as 00 00 00 05.
    EXPECT_EQ(b[12], 0);
    EXPECT_EQ(b[15], 5);
    EXPECT_EQ(be(b, 16, 8), b.size() - 56);
    // The digest covers the payload only. The time and company id in the header are outside it,
    // which AcceptedForms relies on.
    auto digest = crypto::sha256(b.data() + 56, b.size() - 56);
    EXPECT_TRUE(std::equal(digest.begin(), digest.end(), b.begin() + 24));
    // Compares 16 bytes: the 15 visible characters and the terminating zero, which is part of
    // SQLite's file signature.
    EXPECT_EQ(std::memcmp(b.data() + 56, "SQLite format 3", 16), 0);
    EXPECT_TRUE(tmp_is_empty());

    // The payload is a database of both companies.
    const std::string payload = dir_.file("payload.sqlite");
    // Without the 56 header bytes the payload must open as an ordinary SQLite file.
    write_file(payload, Bytes(b.begin() + 56, b.end()));
    EXPECT_EQ(raw_int(payload, "SELECT COUNT(*) FROM companies"), 2);
    EXPECT_EQ(raw_int(payload, "SELECT COUNT(*) FROM vouchers"), 2);
    // Only the low 32 bits of the company id are written.
    Bytes wide = export_ok(0x1'0000'0007LL);
    // 0x100000007 is 2 to the power of 32 plus 7, so 7 is what remains.
    EXPECT_EQ(be(wide, 12, 4), 7u);
}

TEST_F(BackupTest, RoundTripUndoesLaterChanges) {
    for (bool from_file : {false, true}) {
        SCOPED_TRACE(from_file ? "from a file" : "from bytes");
        // Taken anew in each round, because the first round leaves voucher S-10B behind and the
        // second starts from those books.
        const std::string saved = fingerprint();
        Bytes b = export_ok();
        // Change the books after the export.
        auto added = db_->create_voucher(sales_voucher("S-9", 999));
        ASSERT_TRUE(added.ok());
        ASSERT_TRUE(db_->delete_voucher(1).ok());
        ASSERT_TRUE(db_->create_company(company_named(from_file ? "Later F" : "Later B")).ok());
        // Proves that the fingerprint notices the changes; without it the equality after the
        // restore could hold for no good reason.
        ASSERT_NE(fingerprint(), saved);

        auto reply = restore(b, from_file);
        ASSERT_TRUE(reply.ok()) << reply.error();
        EXPECT_EQ(fingerprint(), saved);
        EXPECT_EQ((*reply)["success"], true);
        EXPECT_EQ((*reply)["company_name"], "Varnel Trading Co.");
        // The expected counts are read from the file and not written as numbers, since the second
        // round has one voucher more than the first.
        EXPECT_EQ((*reply)["vouchers_restored"], raw_int(path_, "SELECT COUNT(*) FROM vouchers"));
        EXPECT_EQ((*reply)["ledgers_restored"], raw_int(path_, "SELECT COUNT(*) FROM ledgers"));
        EXPECT_EQ((*reply)["message"], "Company 'Varnel Trading Co.' restored successfully with " +
                                           std::to_string(raw_int(path_, "SELECT COUNT(*) FROM vouchers")) +
                                           " vouchers and " +
                                           std::to_string(raw_int(path_, "SELECT COUNT(*) FROM ledgers")) +
                                           " ledgers.");
        // The reply reports success through its "success" key and must not carry a "status" key as
        // well.
        EXPECT_EQ(reply->dump().find("\"status\""), std::string::npos);
        EXPECT_TRUE(tmp_is_empty());

        // The live handle works on and stays in WAL mode.
        auto voucher = db_->get_voucher_by_id(1);
        ASSERT_TRUE(voucher.ok());
        // Voucher 1 was deleted above, so finding it shows that the open handle reads the restored
        // rows and not its earlier view of the file.
        EXPECT_TRUE(voucher->has_value());
        EXPECT_TRUE(db_->create_voucher(sales_voucher(from_file ? "S-10F" : "S-10B", 5)).ok());
        // Foreign-key enforcement is a setting of each connection, not of the file, so it has to
        // be asked through the live handle; a side connection would only report its own.
        auto mode = db_->with_connection([](sqlite3* c) { return sqlite::query_int64(c, "PRAGMA foreign_keys"); });
        EXPECT_EQ(*mode, 1);
        // WAL mode is recorded in the database file, so here a side connection gives a valid
        // answer.
        EXPECT_EQ(raw_text(path_, "PRAGMA journal_mode"), "wal");
    }
}

TEST_F(BackupTest, ReplyIsWrittenKeysSortedWithIntegerCounts) {
    auto reply = db_->restore_from_backup_bytes(export_ok());
    ASSERT_TRUE(reply.ok()) << reply.error();
    // Compares the whole text, so an extra key, another key order or a count written as 2.0 would
    // fail.
    EXPECT_EQ(dump_json(*reply),
              "{\"company_name\":\"Varnel Trading Co.\",\"ledgers_restored\":15,"
              "\"message\":\"Company 'Varnel Trading Co.' restored successfully with 2 vouchers and 15 ledgers.\","
              "\"success\":true,\"vouchers_restored\":2}");
}

// A restore replaces every company's books, and each company's trail says so.
TEST_F(BackupTest, RestoreIsRecordedInEveryCompanysAuditTrail) {
    Bytes exported = export_ok();
    ASSERT_TRUE(db_->restore_from_backup_bytes(exported).ok());
    // One RESTORE row for each company, compared with the company count of the restored books.
    EXPECT_EQ(raw_int(path_, "SELECT COUNT(*) FROM audit_trail WHERE action = 'RESTORE'"),
              raw_int(path_, "SELECT COUNT(*) FROM companies"));
    // The figures describe the file that was restored. The wording does not change with the
    // number, hence "1 companies".
    EXPECT_EQ(raw_text(path_, "SELECT details FROM audit_trail WHERE action = 'RESTORE' AND company_id = 1"),
              "Books restored from a backup file: the books of every company were replaced by the file's "
              "(1 companies, 2 vouchers, 15 ledgers)");
}

TEST_F(BackupTest, AcceptedForms) {
    Bytes exported = export_ok();
    Bytes informative = exported;
    // XOR with a value other than zero changes each of the twelve bytes for certain. The digest
    // does not cover them, so the restore must still succeed.
    for (int i = 4; i < 16; ++i) informative[i] ^= 0x5a;  // time and company id: never read
    Bytes plain(exported.begin() + 56, exported.end());
    // Foreign keys are switched off first so that no delete is refused or cascades because of rows
    // that still point at the deleted ones.
    Bytes no_companies =
        image_with("PRAGMA foreign_keys=off; DELETE FROM voucher_entries; DELETE FROM vouchers; DELETE FROM "
                   "audit_trail; DELETE FROM ledgers; DELETE FROM stock_items; DELETE FROM units; DELETE FROM "
                   "godowns; DELETE FROM cost_centres; DELETE FROM account_groups; DELETE FROM companies;");
    struct Case {
        const char* what;
        Bytes bytes;
        const char* company;
        int64_t vouchers;
    };
    const Case cases[] = {
        {"as exported", exported, "Varnel Trading Co.", 2},
        {"header time and id changed", informative, "Varnel Trading Co.", 2},
        {"plain SQLite file", plain, "Varnel Trading Co.", 2},
        {"zvb around a plain file", zvb_of(plain), "Varnel Trading Co.", 2},
        {"no company rows", no_companies, "Restored Company", 0},
    };
    // The cases run one after another on the same books, each replacing what the one before left.
    // The case without companies must stay last, because the check after the loop looks at its
    // result.
    for (const auto& c : cases) {
        auto reply = db_->restore_from_backup_bytes(c.bytes);
        ASSERT_TRUE(reply.ok()) << c.what << ": " << reply.error();
        EXPECT_EQ((*reply)["company_name"], c.company) << c.what;
        EXPECT_EQ((*reply)["vouchers_restored"], c.vouchers) << c.what;
        EXPECT_TRUE(tmp_is_empty()) << c.what;
    }
    // The empty books were given what the next start would give them.
    EXPECT_EQ(raw_text(path_, "SELECT name FROM companies WHERE id = 1"), "Varnel Trading Co.");
}

TEST_F(BackupTest, BooksOfAnyPageSizeRestore) {
    // Remembered so that the end of each round can show that the live file keeps its own page size
    // whatever the upload uses.
    const std::string live_page = raw_text(path_, "PRAGMA page_size");
    for (int page : {1024, 8192, 65536}) {
        SCOPED_TRACE(page);
        const std::string name = "Paged " + std::to_string(page);
        // The order of the statements matters: SQLite does not change the page size of a database
        // in WAL mode, and a new size takes effect only when VACUUM rebuilds the file.
        Bytes paged = image_with("PRAGMA journal_mode = DELETE; PRAGMA page_size = " + std::to_string(page) +
                                 "; VACUUM; UPDATE companies SET name = '" + name + "' WHERE id = 1;");
        // Bytes 16 and 17 hold the page size, high byte first: 1024 is 4 * 256 + 0 and 8192 is 32
        // * 256 + 0. 65536 does not fit into two bytes, so SQLite stores 1 for it.
        ASSERT_EQ(paged[16] * 256 + paged[17], page == 65536 ? 1 : page);  // as the file header keeps it
        for (bool from_file : {false, true}) {
            // The bytes path gets the plain image and the file path the wrapped one, so both forms
            // are tried with each page size.
            auto reply = restore(from_file ? zvb_of(paged) : paged, from_file);
            ASSERT_TRUE(reply.ok()) << reply.error();
            EXPECT_EQ((*reply)["company_name"], name);
            EXPECT_EQ(raw_text(path_, "SELECT name FROM companies WHERE id = 1"), name);
            EXPECT_EQ(raw_text(path_, "SELECT COUNT(*) FROM vouchers"), "2");
            EXPECT_EQ(raw_text(path_, "PRAGMA integrity_check"), "ok");
            EXPECT_EQ(raw_text(path_, "PRAGMA page_size"), live_page);
            EXPECT_TRUE(tmp_is_empty());
        }
    }
    // The live books go on taking writes.
    EXPECT_TRUE(db_->create_voucher(sales_voucher("S-3", 3000)).ok());
}

TEST_F(BackupTest, OlderSchemaIsBroughtUpToDate) {
    // Taking a column out of a current image gives books in an older form, so no old sample file
    // has to be kept with the tests.
    Bytes old = image_with("ALTER TABLE voucher_entries DROP COLUMN bank_date");
    ASSERT_TRUE(db_->restore_from_backup_bytes(old).ok());
    // The running program can use the column at once, without a restart.
    auto marked = db_->reconcile_bank_entry(1, std::string("2026-04-10"));
    ASSERT_TRUE(marked.ok()) << marked.error();
    // The call can run without error and still mark nothing, so the value inside the result is
    // checked too.
    EXPECT_TRUE(*marked);
}

// Books from before stock, godowns and cost centres existed: the upgrade
// creates those tables empty and seeds no sample masters into them.
TEST_F(BackupTest, OlderBooksWithoutStockTablesGainNoSampleMasters) {
    Bytes old = image_with(
        "DROP TABLE inventory_entries; DROP TABLE stock_items; DROP TABLE stock_groups; DROP TABLE godowns;"
        "DROP TABLE cost_centres; DELETE FROM ledgers WHERE name = 'Stock-in-Hand';");
    auto reply = db_->restore_from_backup_bytes(old);
    ASSERT_TRUE(reply.ok()) << reply.error();
    for (const char* table : {"stock_items", "godowns", "cost_centres", "stock_groups", "inventory_entries"})
        EXPECT_EQ(raw_int(path_, std::string("SELECT COUNT(*) FROM ") + table), 0) << table;
    // The upgrade must add tables without touching what the old books did contain.
    EXPECT_EQ(raw_int(path_, "SELECT COUNT(*) FROM vouchers"), 2);
    EXPECT_EQ(raw_int(path_, "SELECT COUNT(*) FROM companies"), 1);
    // Reopened, the books stay as restored.
    db_.reset();
    // The earlier handle was released just above, so this is a fresh start on the restored file.
    // Sample masters added at opening time would show up in the counts below.
    auto reopened = Database::open(path_);
    ASSERT_TRUE(reopened.ok()) << reopened.error();
    EXPECT_EQ(raw_int(path_, "SELECT COUNT(*) FROM stock_items"), 0);
    EXPECT_EQ(raw_int(path_, "SELECT COUNT(*) FROM godowns"), 0);
}

TEST_F(BackupTest, RefusedUploadsLeaveEverythingAsItWas) {
    Bytes good = export_ok();
    Bytes plain(good.begin() + 56, good.end());
    Bytes flipped = good;
    // Flips one bit inside the payload. The length still fits the header, so the digest is the
    // only thing that can give it away.
    flipped[56 + 200] ^= 1;
    // One byte short: the header declares size - 56 bytes and only size - 57 follow. The expected
    // message names the length, so the size check has to come before the digest check.
    Bytes cut(good.begin(), good.end() - 1);
    // 99 bytes is just under the limit. The "zeros" case has exactly 100, gets past the size check
    // and is refused for its format instead, so the two cases together pin the boundary.
    Bytes short_zvb(good.begin(), good.begin() + 99);
    Bytes short_sqlite(plain.begin(), plain.begin() + 99);
    // zvb_of gives the junk a correct length and digest, so it passes the wrapper checks and is
    // refused only when read as a database.
    Bytes junk(300, 'j');

    struct Case {
        const char* what;
        Bytes bytes;
        std::string error;  // the message, or its start when it ends in "..."
    };
    const Case cases[] = {
        {"too short zvb", short_zvb, "Uploaded file is too small to be a valid backup database."},
        {"too short sqlite", short_sqlite, "Uploaded file is too small to be a valid backup database."},
        {"wrong digest", flipped, "Corrupted ZVB backup file: SHA-256 checksum verification failed!"},
        {"wrong length", cut,
         "ZVB payload size mismatch: header declares " + std::to_string(good.size() - 56) + " bytes, but found " +
             std::to_string(good.size() - 57) + " bytes."},
        {"zeros", Bytes(100, 0),
         "Unrecognized file format: Must be a Zelvora Backup (.zvb) or standard SQLite (.sqlite/.db) file."},
        {"junk payload", zvb_of(junk), "Database integrity check failed: Error: file is not a database"},
        {"missing voucher_entries", image_with("DROP TABLE voucher_entries"),
         "Database is missing required accounting table 'voucher_entries'"},
        {"missing ledgers and vouchers",
         image_with("PRAGMA foreign_keys=off; DROP TABLE voucher_entries; DROP TABLE inventory_entries; "
                    "DROP TABLE vouchers; DROP TABLE stock_items; DROP TABLE ledgers;"),
         "Database is missing required accounting table 'ledgers'"},
        {"a trigger",
         image_with("CREATE TRIGGER wipe AFTER INSERT ON vouchers BEGIN DELETE FROM ledgers; END;"),
         "Database carries a trigger 'wipe'; only tables and indexes can be restored."},
        {"a view", image_with("CREATE VIEW v_all AS SELECT * FROM ledgers"),
         "Database carries a view 'v_all'; only tables and indexes can be restored."},
        {"cannot be opened by this program",
         image_with("PRAGMA foreign_keys=off; DROP TABLE vouchers; CREATE TABLE vouchers (id INTEGER PRIMARY KEY)"),
         "The uploaded database cannot be opened by this program: ..."},
    };
    // Taken once, before the first case, so damage done by any refused upload shows against the
    // original books and cannot be taken for the new normal.
    const std::string saved = fingerprint();
    for (const auto& c : cases) {
        for (bool from_file : {false, true}) {
            auto reply = restore(c.bytes, from_file);
            const std::string label = std::string(c.what) + (from_file ? " (file)" : " (bytes)");
            ASSERT_FALSE(reply.ok()) << label;
            // An expected text that ends in "..." is compared by its start only, because what
            // follows depends on the error met while opening. rfind with position 0 returns 0
            // exactly when the message begins with that text.
            if (c.error.size() > 3 && c.error.compare(c.error.size() - 3, 3, "...") == 0)
                EXPECT_EQ(reply.error().rfind(c.error.substr(0, c.error.size() - 3), 0), 0u)
                    << label << ": " << reply.error();
            else
                EXPECT_EQ(reply.error(), c.error) << label;
            EXPECT_EQ(fingerprint(), saved) << label;
            EXPECT_TRUE(tmp_is_empty()) << label;
        }
    }
    // Nothing above has hurt the handle.
    EXPECT_TRUE(db_->create_voucher(sales_voucher("S-3", 3)).ok());
}

TEST_F(BackupTest, UploadFileMustBeARegularFile) {
    struct Case {
        const char* what;
        std::string path;
    };
    const std::string link = dir_.file("link.zvb");
    // The link points at a valid backup, so its refusal can only come from its being a link and
    // not from the content.
    write_file(dir_.file("target.zvb"), export_ok());
    fs::create_symlink(dir_.file("target.zvb"), link);
    const Case cases[] = {{"missing", dir_.file("none.zvb")}, {"a folder", tmp_}, {"a link", link}};
    const std::string saved = fingerprint();
    for (const auto& c : cases) {
        auto reply = db_->restore_from_backup_file(c.path);
        ASSERT_FALSE(reply.ok()) << c.what;
        // Only the start of the message is fixed here; the rest may differ between the three
        // cases.
        EXPECT_EQ(reply.error().rfind("Failed to read uploaded file ", 0), 0u) << c.what << ": " << reply.error();
    }
    EXPECT_EQ(fingerprint(), saved);
}

TEST_F(BackupTest, TempFilesArePrivate) {
    // The restore's validation copy is made inside a mode-0700 folder at
    // mode 0600; watch the temp folder while a restore runs.
    Bytes good = export_ok();
    // Shared between the watcher thread and the test thread, so they must be atomic.
    std::atomic<bool> done{false};
    std::atomic<int> seen_bad{0}, seen{0};
    std::thread watcher([&] {
        while (!done) {
            // Folders vanish while the walk is under way. With an error code the walk just ends
            // and the outer loop starts another; an exception leaving this thread would end the
            // whole program.
            std::error_code ec;
            for (auto it = fs::recursive_directory_iterator(tmp_, ec); !ec && it != fs::recursive_directory_iterator();
                 it.increment(ec)) {
                struct stat st {};
                // An entry may be gone between being listed and being examined, which is no
                // failure. lstat looks at a link itself and does not follow it.
                if (::lstat(it->path().c_str(), &st) != 0) continue;
                ++seen;
                const auto mode = st.st_mode & 0777;
                // Folders must be exactly 0700. Files only need to be closed to group and others:
                // 0600 & 0077 is 0 and passes, while 0644 & 0077 is 0044 and counts as bad.
                if (S_ISDIR(st.st_mode) ? mode != 0700 : (mode & 0077) != 0) ++seen_bad;
            }
        }
    });
    bool all_ok = true;
    // Restores at least five times while all goes well. If the watcher has seen nothing by then,
    // it goes on up to 200 times, since a single restore may be over before the watcher gets to
    // look.
    for (int i = 0; all_ok && (i < 5 || (seen == 0 && i < 200)); ++i)
        all_ok = db_->restore_from_backup_bytes(good).ok();
    // Must be reached whatever happened above, which is why the loop records failure in all_ok. An
    // ASSERT would return while the thread is still running, and destroying a thread that has not
    // been joined terminates the program.
    done = true;
    watcher.join();
    EXPECT_TRUE(all_ok);
    // Without at least one sighting, a count of zero bad modes would prove nothing.
    EXPECT_GT(seen, 0);
    EXPECT_EQ(seen_bad, 0);
    EXPECT_TRUE(tmp_is_empty());
}

TEST_F(BackupTest, CopyThatStaysLockedGivesUpAndSaysSo) {
    Bytes good = export_ok();
    // Added after the export so that the upload differs from the live books; a restore that went
    // through in spite of the lock would then change the fingerprint.
    ASSERT_TRUE(db_->create_voucher(sales_voucher("S-8", 8)).ok());
    const std::string saved = fingerprint();
    // Another process holds the write lock of the live file throughout.
    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open(path_.c_str(), &other), SQLITE_OK);
    // IMMEDIATE takes the write lock at once, whereas a plain BEGIN would wait for the first write
    // and leave the file unlocked.
    ASSERT_EQ(sqlite3_exec(other, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
    // Shortens the wait so that the test ends quickly; the same 500 ms must appear in the error
    // text below.
    db_->set_restore_busy_limit(std::chrono::milliseconds(500));
    auto reply = db_->restore_from_backup_bytes(good);
    // The lock is released before the first ASSERT, since a failed one returns at once and would
    // leave the connection open with its transaction.
    sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(other);
    ASSERT_FALSE(reply.ok());
    EXPECT_EQ(reply.error(), "Restore execution failed: database is locked (no progress for 500 ms; the books were not changed)");
    EXPECT_EQ(fingerprint(), saved);
    EXPECT_TRUE(tmp_is_empty());
    // Once the lock is gone the same upload restores.
    EXPECT_TRUE(db_->restore_from_backup_bytes(good).ok());
}

}  // namespace
}  // namespace zelvora::testing
