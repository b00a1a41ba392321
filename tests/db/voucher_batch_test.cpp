#include <gtest/gtest.h>

#include "db/books_fixture.h"
#include "db/sqlite.h"

namespace zelvora::testing {
namespace {

using VoucherBatchTest = BooksTest;

// Several vouchers in one transaction, each in its own savepoint: a voucher
// that fails part-way (after its head row went in) rolls back alone, with
// none of its rows or audit row left, and the others commit together.
TEST_F(VoucherBatchTest, SavepointRollsBackOneVoucher) {
    Voucher broken = sales_voucher("VB-2", 100);
    broken.entries[1].ledger_id = 999999;  // no such ledger: fails after the head insert
    const Voucher unbalanced = [] {
        Voucher v = sales_voucher("VB-3", 100);
        v.entries[1].amount = 90;
        return v;
    }();
    const std::vector<Voucher> batch = {sales_voucher("VB-1", 100), broken, unbalanced, sales_voucher("VB-4", 100)};

    std::vector<bool> stored;
    std::vector<std::string> errors;
    db_->with_connection([&](sqlite3* conn) {
        ASSERT_TRUE(sqlite::exec(conn, "BEGIN").ok());
        for (const Voucher& v : batch) {
            ASSERT_TRUE(sqlite::exec(conn, "SAVEPOINT one").ok());
            auto id = Database::create_voucher_in_transaction(conn, v);
            stored.push_back(id.ok());
            errors.push_back(id.ok() ? "" : id.error());
            if (!id.ok()) ASSERT_TRUE(sqlite::exec(conn, "ROLLBACK TO one").ok());
            ASSERT_TRUE(sqlite::exec(conn, "RELEASE one").ok());
        }
        ASSERT_TRUE(sqlite::exec(conn, "COMMIT").ok());
    });
    EXPECT_EQ(stored, (std::vector<bool>{true, false, false, true}));
    EXPECT_EQ(errors[1], "FOREIGN KEY constraint failed");
    EXPECT_EQ(errors[2], "Double-entry imbalance! Total Debit: 100.00, Total Credit: 90.00, Diff: 10.00");

    EXPECT_EQ(raw_int(path_, "SELECT COUNT(*) FROM vouchers WHERE voucher_number LIKE 'VB-%'"), 2);
    EXPECT_EQ(raw_int(path_, "SELECT COUNT(*) FROM voucher_entries WHERE voucher_id IN "
                             "(SELECT id FROM vouchers WHERE voucher_number LIKE 'VB-%')"),
              4);
    EXPECT_EQ(raw_int(path_, "SELECT COUNT(*) FROM audit_trail WHERE voucher_number LIKE 'VB-%'"), 2);
}

// Outside a transaction each voucher would commit by itself, beyond the
// caller's reach: refused.
TEST_F(VoucherBatchTest, RefusedOutsideATransaction) {
    auto id = db_->with_connection(
        [](sqlite3* conn) { return Database::create_voucher_in_transaction(conn, sales_voucher("VB-9", 10)); });
    ASSERT_FALSE(id.ok());
    EXPECT_EQ(raw_int(path_, "SELECT COUNT(*) FROM vouchers WHERE voucher_number = 'VB-9'"), 0);
}

}  // namespace
}  // namespace zelvora::testing
