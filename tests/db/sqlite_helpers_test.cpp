// The shared SQLite helpers that the reports, GST and Tally code reuse.
#include <gtest/gtest.h>

#include "db/sqlite.h"
#include "support/temp_dir.h"

namespace zelvora::testing {
namespace {

using sqlite::RowReader;
using sqlite::Statement;

// Every test gets a new file database holding an empty table t. The NOT NULL and UNIQUE on name
// are working parts of the tests: the first tells an empty text from NULL, the second provokes a
// failing insert inside a transaction.
class SqliteHelpersTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(sqlite3_open(dir_.file("h.sqlite").c_str(), &db_), SQLITE_OK);
        ASSERT_TRUE(sqlite::exec(db_, "CREATE TABLE t (id INTEGER PRIMARY KEY, name TEXT NOT NULL UNIQUE, x REAL)").ok());
    }
    void TearDown() override { sqlite3_close(db_); }

    int64_t rows() { return *sqlite::query_int64(db_, "SELECT COUNT(*) FROM t"); }

    TempDir dir_;
    sqlite3* db_ = nullptr;
};

TEST_F(SqliteHelpersTest, TextKeepsEmbeddedNulAndEmptyIsNotNull) {
    auto ins = Statement::prepare(db_, "INSERT INTO t (id, name, x) VALUES (?1, ?2, ?3)");
    ASSERT_TRUE(ins.ok());
    // The length 3 is given because a string built from the bare literal would stop at the NUL and
    // hold just "a".
    ins->bind_all(1, std::string("a\0b", 3), std::optional<double>{});
    ASSERT_TRUE(ins->run().ok());
    // SQLite refuses new bindings on a statement that has been stepped until it is reset, so this
    // must come before the second bind_all.
    ins->reset();
    // A default string_view has a null data pointer, and SQLite binds a null text pointer as NULL,
    // which the NOT NULL on name would reject.
    ins->bind_all(2, std::string_view(), 2);
    ASSERT_TRUE(ins->run().ok()) << "an empty text must not become NULL";

    auto sel = Statement::prepare(db_, "SELECT id, name, x FROM t ORDER BY id");
    auto all = sqlite::query_all<std::tuple<int64_t, std::string, std::optional<double>>>(*sel, [](RowReader& r) {
        std::tuple<int64_t, std::string, std::optional<double>> row;
        r >> std::get<0>(row) >> std::get<1>(row) >> std::get<2>(row);
        return row;
    });
    ASSERT_TRUE(all.ok()) << all.error();
    EXPECT_EQ(std::get<1>((*all)[0]), std::string("a\0b", 3));
    EXPECT_EQ(std::get<2>((*all)[0]), std::nullopt);
    EXPECT_EQ(std::get<1>((*all)[1]), "");
    EXPECT_EQ(std::get<2>((*all)[1]), 2.0);  // an integer reads as a double
}

TEST_F(SqliteHelpersTest, ReadErrors) {
    ASSERT_TRUE(sqlite::exec(db_, "INSERT INTO t (id, name, x) VALUES (1, 'one', NULL)").ok());
    auto sel = Statement::prepare(db_, "SELECT id, name, x FROM t");
    auto bad = sqlite::query_one<double>(*sel, [](RowReader& r) {
        double x = 0;
        // Two skips pass id and name, so the read lands on x at zero-based index 2, the index the
        // error reports.
        r.skip().skip() >> x;
        return x;
    });
    ASSERT_FALSE(bad.ok());
    EXPECT_EQ(bad.error(), "Invalid column type Null at index: 2, name: x");

    auto none = Statement::prepare(db_, "SELECT id FROM t WHERE id = 99");
    auto r = sqlite::query_one<int64_t>(*none, [](RowReader& rr) {
        int64_t v = 0;
        rr >> v;
        return v;
    });
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error(), "Query returned no rows");

    auto bind = Statement::prepare(db_, "SELECT ?1");
    bind->bind_int64(5, 1);  // no such parameter: reported by the step
    EXPECT_FALSE(bind->step().ok());
}

TEST_F(SqliteHelpersTest, TransactionRollsBackUnlessCommittedAndKeepsTheMessage) {
    {
        auto tx = sqlite::Transaction::begin(db_);
        ASSERT_TRUE(tx.ok());
        ASSERT_TRUE(sqlite::exec(db_, "INSERT INTO t (id, name) VALUES (1, 'one')").ok());
        // A constraint failure undoes its own statement but leaves the transaction open, so row 1
        // is still pending here. It goes when tx leaves the block uncommitted.
        auto clash = sqlite::exec(db_, "INSERT INTO t (id, name) VALUES (2, 'one')");
        ASSERT_FALSE(clash.ok());
        EXPECT_EQ(clash.error(), "UNIQUE constraint failed: t.name");
    }
    EXPECT_EQ(rows(), 0);
    // Nonzero autocommit means no transaction is left open on the connection.
    EXPECT_TRUE(sqlite3_get_autocommit(db_));

    {
        auto tx = sqlite::Transaction::begin(db_);
        // The ROLLBACK inside the script ends the transaction behind tx's back, so commit has to
        // report a failure, and the insert is gone.
        ASSERT_TRUE(sqlite::exec(db_, "INSERT INTO t (id, name) VALUES (1, 'one'); ROLLBACK;").ok());
        auto commit = tx->commit();  // SQLite already ended it
        EXPECT_FALSE(commit.ok());
    }
    EXPECT_EQ(rows(), 0);

    auto tx = sqlite::Transaction::begin(db_);
    ASSERT_TRUE(sqlite::exec(db_, "INSERT INTO t (id, name) VALUES (1, 'one')").ok());
    ASSERT_TRUE(tx->commit().ok());
    EXPECT_EQ(rows(), 1);
}

// Kept statements: the same one comes back for the same text, reset and
// without the last use's values; a second use while the first is held gets
// its own; a closed connection's statements are not handed to the next one.
TEST_F(SqliteHelpersTest, KeptStatementsAreReusedResetAndFreedWithTheConnection) {
    static constexpr const char* kInsert = "INSERT INTO t (id, name, x) VALUES (?1, ?2, ?3)";
    static constexpr const char* kCount = "SELECT COUNT(*) FROM t WHERE x IS ?1";
    sqlite3_stmt* first = nullptr;
    {
        auto ins = sqlite::cached(db_, kInsert);
        ASSERT_TRUE(ins.ok());
        first = (*ins)->handle();
        (*ins)->bind_all(1, "a", 1.5);
        ASSERT_TRUE((*ins)->run().ok());
    }
    {
        auto ins = sqlite::cached(db_, kInsert);
        ASSERT_TRUE(ins.ok());
        EXPECT_EQ((*ins)->handle(), first);
        (*ins)->bind_all(2, "b");  // ?3 left unbound: NULL, not the last use's 1.5
        ASSERT_TRUE((*ins)->run().ok());

        auto nested = sqlite::cached(db_, kInsert);
        ASSERT_TRUE(nested.ok());
        EXPECT_NE((*nested)->handle(), first);
        (*nested)->bind_all(3, "c", 1.5);
        ASSERT_TRUE((*nested)->run().ok());
    }
    for (int pass = 0; pass < 2; ++pass) {
        // Left on a row on purpose: the handle's reset lets the next use
        // start over rather than read on.
        auto count = sqlite::cached(db_, kCount);
        ASSERT_TRUE(count.ok());
        (*count)->bind_all(1.5);
        auto n = sqlite::query_one<int64_t>(**count, [](RowReader& r) {
            int64_t v = 0;
            r >> v;
            return v;
        });
        ASSERT_TRUE(n.ok()) << n.error();
        EXPECT_EQ(*n, 2);
    }
    EXPECT_EQ(*sqlite::query_int64(db_, "SELECT COUNT(*) FROM t WHERE x IS NULL"), 1);

    // The file's connection goes with its kept statements; a new connection
    // (which may get the same address) prepares its own.
    sqlite::close(db_);
    ASSERT_EQ(sqlite3_open(dir_.file("h.sqlite").c_str(), &db_), SQLITE_OK);
    ASSERT_TRUE(sqlite::cached(db_, kCount).ok());
    sqlite::close(db_);
    db_ = nullptr;
}

}  // namespace
}  // namespace zelvora::testing
