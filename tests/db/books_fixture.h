#pragma once
// Shared helpers of the books database tests: a books file in a fresh temp
// folder, and a raw side connection for hand-made states of the file.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <memory>
#include <string>

#include "db/database.h"
#include "support/temp_dir.h"

namespace zelvora::testing {

// Runs fixed SQL on the file through a connection of its own.
inline void raw_exec(const std::string& path, const std::string& sql) {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
    char* err = nullptr;
    int rc = sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &err);
    std::string message = err ? err : "";
    sqlite3_free(err);
    sqlite3_close(db);
    ASSERT_EQ(rc, SQLITE_OK) << message << "\n" << sql;
}

// The integer that one-row SQL answers, read through a side connection.
inline int64_t raw_int(const std::string& path, const std::string& sql) {
    sqlite3* db = nullptr;
    sqlite3_open(path.c_str(), &db);
    sqlite3_stmt* st = nullptr;
    int64_t value = -1;
    if (sqlite3_prepare_v2(db, sql.c_str(), -1, &st, nullptr) == SQLITE_OK && sqlite3_step(st) == SQLITE_ROW)
        value = sqlite3_column_int64(st, 0);
    else
        ADD_FAILURE() << sqlite3_errmsg(db) << "\n" << sql;
    sqlite3_finalize(st);
    sqlite3_close(db);
    return value;
}

inline std::string raw_text(const std::string& path, const std::string& sql) {
    sqlite3* db = nullptr;
    sqlite3_open(path.c_str(), &db);
    sqlite3_stmt* st = nullptr;
    std::string value = "<no row>";
    if (sqlite3_prepare_v2(db, sql.c_str(), -1, &st, nullptr) == SQLITE_OK && sqlite3_step(st) == SQLITE_ROW) {
        const unsigned char* t = sqlite3_column_text(st, 0);
        value = t ? std::string(reinterpret_cast<const char*>(t), sqlite3_column_bytes(st, 0)) : "<null>";
    }
    sqlite3_finalize(st);
    sqlite3_close(db);
    return value;
}

// A freshly opened books file (seeded with the sample company).
class BooksTest : public ::testing::Test {
protected:
    void SetUp() override {
        path_ = dir_.file("books.sqlite");
        auto opened = Database::open(path_);
        ASSERT_TRUE(opened.ok()) << opened.error();
        db_ = *opened;
    }

    TempDir dir_;
    std::string path_;
    std::shared_ptr<Database> db_;
};

// Ledger ids of the sample company in a fresh file.
inline constexpr int64_t kCapital = 1, kCash = 2, kBank = 3, kCgst = 6, kSgst = 7, kSales = 9, kPurchase = 10,
                         kDebtor = 12, kCreditor = 13;

inline VoucherEntry entry(int64_t ledger_id, double amount, bool is_debit, std::string bill_ref_type = "") {
    VoucherEntry e;
    e.ledger_id = ledger_id;
    e.amount = amount;
    e.is_debit = is_debit;
    e.bill_ref_type = std::move(bill_ref_type);
    return e;
}

// A company whose year starts on 1 April 2026, like the sample company's.
inline Company company_named(std::string name) {
    Company c;
    c.name = std::move(name);
    c.financial_year_from = "2026-04-01";
    c.books_from = "2026-04-01";
    return c;
}

// A balanced sales voucher of company 1: debtor debit, sales credit.
inline Voucher sales_voucher(const std::string& number, double amount, const std::string& date = "2026-04-05") {
    Voucher v;
    v.company_id = 1;
    v.voucher_type = "Sales";
    v.voucher_number = number;
    v.date = date;
    v.party_ledger_id = kDebtor;
    v.is_invoice = true;
    v.total_amount = amount;
    v.entries = {entry(kDebtor, amount, true), entry(kSales, amount, false)};
    return v;
}

// The id of a company's ledger by its exact name (0 when it has none).
inline int64_t ledger_named(Database& db, int64_t company_id, const std::string& name) {
    const auto ledgers = db.get_ledgers(company_id);
    if (!ledgers.ok()) return 0;
    for (const auto& l : *ledgers)
        if (l.name == name) return l.id;
    return 0;
}

// A balanced sales voucher of a company made by create_company, on its own
// cash and sales ledgers.
inline Voucher other_company_sale(Database& db, int64_t company_id, const std::string& number, double amount) {
    Voucher v = sales_voucher(number, amount);
    v.company_id = company_id;
    v.party_ledger_id.reset();
    v.entries = {entry(ledger_named(db, company_id, "Cash"), amount, true),
                 entry(ledger_named(db, company_id, "Sales Account (18% GST)"), amount, false)};
    return v;
}

}  // namespace zelvora::testing
