// Reads on the read connections: beside a writer that holds the lock, on one
// committed state, never writing, and on the restored books after a restore.
#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <thread>

#include "books_fixture.h"
#include "db/sqlite.h"

namespace zelvora::testing {
namespace {

using namespace std::chrono_literals;

// Runs reads through Database beside an open write transaction, across a commit that lands
// mid-read, and on both sides of a restore. Writes go through with_connection or the create calls,
// and direct reads through with_read_connection. The file-backed tests share the fixture's db_,
// while the last one opens its own in-memory database. Promises and joins fix the order of events
// between threads, so no test relies on timing to get its sequence. voucher_count turns a failed
// query into -1, which no real count can equal.
int64_t voucher_count(sqlite3* conn) {
    auto n = sqlite::query_int64(conn, "SELECT count(*) FROM vouchers");
    return n.ok() ? *n : -1;
}

TEST_F(BooksTest, ReadsDoNotWaitForAWriterHoldingTheLock) {
    std::promise<void> locked, release;
    std::thread writer([&] {
        db_->with_connection([&](sqlite3* conn) {
            auto tx = sqlite::Transaction::begin(conn);
            EXPECT_TRUE(db_->create_voucher_in_transaction(conn, sales_voucher("HELD-1", 500)).ok());
            locked.set_value();
            // The writer parks here with its insert done but not committed, so the reads below run
            // entirely inside its open transaction.
            release.get_future().wait();
            EXPECT_TRUE(tx->commit().ok());
        });
    });
    locked.get_future().wait();
    auto reads = std::async(std::launch::async, [&] {
        EXPECT_TRUE(db_->get_companies().ok());
        EXPECT_TRUE(db_->get_ledgers(1).ok());
        // The writer's open transaction is not seen.
        return db_->get_vouchers(1, -1);
    });
    // release is still unset at this point, so a ready future means the three reads finished
    // without the writer's commit.
    ASSERT_EQ(reads.wait_for(10s), std::future_status::ready);
    auto before = reads.get();
    ASSERT_TRUE(before.ok()) << before.error();
    EXPECT_TRUE(before->empty());
    release.set_value();
    writer.join();
    auto after = db_->get_vouchers(1, -1);
    ASSERT_TRUE(after.ok());
    EXPECT_EQ(after->size(), 1u);
}

TEST_F(BooksTest, AReadTransactionSeesOneCommittedState) {
    ASSERT_TRUE(db_->create_voucher(sales_voucher("S-1", 100)).ok());
    db_->with_read_connection([&](sqlite3* conn) {
        auto snapshot = sqlite::Transaction::begin(conn, "BEGIN DEFERRED");
        // BEGIN DEFERRED does not fix a snapshot by itself; this first SELECT does, so it has to
        // run before the other thread commits.
        ASSERT_EQ(voucher_count(conn), 1);
        // Committed by another thread in the middle of the read.
        std::thread([&] { ASSERT_TRUE(db_->create_voucher(sales_voucher("S-2", 200)).ok()); }).join();
        EXPECT_EQ(voucher_count(conn), 1);
    });
    // The transaction ended with the lambda above, so a new read sees both vouchers.
    EXPECT_EQ(db_->with_read_connection(voucher_count), 2);
}

TEST_F(BooksTest, ReadConnectionsCannotWrite) {
    const Status st = db_->with_read_connection(
        [](sqlite3* conn) { return sqlite::exec(conn, "UPDATE companies SET name = 'Changed' WHERE id = 1"); });
    EXPECT_FALSE(st.ok());
    auto company = db_->get_company(1);
    ASSERT_TRUE(company.ok());
    EXPECT_NE(company->name, "Changed");
}

TEST_F(BooksTest, ReadsAfterARestoreSeeTheRestoredBooks) {
    auto image = db_->export_backup_bytes(1);
    ASSERT_TRUE(image.ok()) << image.error();
    ASSERT_TRUE(db_->create_voucher(sales_voucher("AFTER-BACKUP", 300)).ok());
    // Read connections that have seen the books as they are now.
    std::vector<std::thread> readers;
    for (int i = 0; i < 4; ++i) readers.emplace_back([&] { EXPECT_EQ(db_->get_vouchers(1, -1)->size(), 1u); });
    for (auto& t : readers) t.join();
    const auto generation = db_->generation();
    auto restored = db_->restore_from_backup_bytes(*image);
    ASSERT_TRUE(restored.ok()) << restored.error();
    // Restoring must raise the generation, hence the copy taken just before it.
    EXPECT_GT(db_->generation(), generation);
    for (int i = 0; i < 4; ++i) {
        auto vouchers = db_->get_vouchers(1, -1);
        ASSERT_TRUE(vouchers.ok()) << vouchers.error();
        // The image predates AFTER-BACKUP, so the count drops from 1 to 0; a connection still on
        // the replaced books would return 1.
        EXPECT_TRUE(vouchers->empty());
    }
}

TEST(BooksInMemory, AreReadOnTheWritersConnection) {
    auto opened = Database::open(":memory:");
    ASSERT_TRUE(opened.ok()) << opened.error();
    // In SQLite each plain :memory: connection has a private database, so a read on a second
    // connection would not find this voucher.
    auto db = *opened;
    ASSERT_TRUE(db->create_voucher(sales_voucher("MEM-1", 100)).ok());
    auto vouchers = db->get_vouchers(1, -1);
    ASSERT_TRUE(vouchers.ok()) << vouchers.error();
    EXPECT_EQ(vouchers->size(), 1u);
}

}  // namespace
}  // namespace zelvora::testing
