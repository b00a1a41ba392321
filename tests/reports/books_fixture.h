/*
 * Gives a test its own books file in a temporary directory and turns short calls into the records
 * that the database takes. dr and cr build the legs of a voucher; post turns legs and stock lines
 * into a Voucher and hands it to the database in db_. Masters go in through add_ledger and
 * add_item, while sql, scalar and the group helpers work on the tables directly. SetUp must have
 * opened db_ before a helper is called, so a derived fixture runs BooksTest::SetUp first.
 */
#pragma once
// A fresh books file (seeded with the sample company by Database::open) and
// short ways to post vouchers and add masters for the report tests.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "db/database.h"
#include "models/voucher.h"
#include "support/closed_year.h"
#include "support/temp_dir.h"

namespace zelvora::testing {

// Ledger ids of the sample company in a fresh file.
enum SampleLedger : int64_t {
    // The enum is unscoped with an int64_t base, so a name can be passed as it stands to dr, to cr
    // or as the optional party of post.
    kOwnerCapital = 1,
    kCash = 2,
    kStateBank = 3,
    kStockInHand = 4,
    kProfitAndLoss = 5,
    kCgst = 6,
    kSgst = 7,
    kIgst = 8,
    kSales = 9,
    kPurchase = 10,
    kRoundOff = 11,
    kDhanvek = 12,   // Sundry Debtors
    kTorvane = 13,   // Sundry Creditors
    kBrenvik = 14,   // Sundry Creditors
};
// Stock items of the sample company: 50 Box at 600, 100 Pcs at 150.
constexpr int64_t kRice = 1;
constexpr int64_t kTubeLight = 2;

// The side of a leg is held in is_debit, not in the sign of amount. A leg is a "New Ref" without a
// bill number unless the caller says otherwise.
struct Leg {
    int64_t ledger_id;
    double amount;
    bool is_debit;
    std::string ref_type = "New Ref";
    std::optional<std::string> ref_no = std::nullopt;
};

// amount is the value of the whole line, not a rate: 20 tube lights for 3 000 are {kTubeLight, 20,
// 3000}, and post works out the rate of 150.
struct Line {
    int64_t item_id;
    double quantity;
    double amount;
};

inline Leg dr(int64_t ledger, double amount, std::string ref_type = "New Ref",
              std::optional<std::string> ref_no = std::nullopt) {
    return Leg{ledger, amount, true, std::move(ref_type), std::move(ref_no)};
}
inline Leg cr(int64_t ledger, double amount, std::string ref_type = "New Ref",
              std::optional<std::string> ref_no = std::nullopt) {
    return Leg{ledger, amount, false, std::move(ref_type), std::move(ref_no)};
}

class BooksTest : public ::testing::Test {
protected:
    // A fatal failure here makes GoogleTest skip the test body, so no test body runs with an empty
    // db_.
    void SetUp() override {
        auto opened = Database::open(dir_.file("books.sqlite"));
        ASSERT_TRUE(opened.ok()) << opened.error();
        db_ = *opened;
    }

    Database& db() { return *db_; }

    // Posts a voucher through the books' own posting; fails the test when
    // the books refuse it. Returns the voucher id.
    int64_t post(const std::string& type, const std::string& number, const std::string& date,
                 std::optional<int64_t> party, const std::vector<Leg>& legs,
                 const std::vector<Line>& lines = {}, int64_t company_id = 1,
                 std::optional<double> total = std::nullopt) {
        Voucher v;
        v.company_id = company_id;
        v.voucher_type = type;
        v.voucher_number = number;
        v.date = date;
        v.party_ledger_id = party;
        // The match is on the exact type, so a "Sales Order" or a "Credit Note" is posted as no
        // invoice.
        v.is_invoice = type == "Sales" || type == "Purchase";
        double debit = 0;
        for (const auto& leg : legs) {
            VoucherEntry e;
            e.ledger_id = leg.ledger_id;
            e.amount = leg.amount;
            e.is_debit = leg.is_debit;
            e.bill_ref_type = leg.ref_type;
            e.bill_ref_no = leg.ref_no;
            v.entries.push_back(e);
            if (leg.is_debit) debit += leg.amount;
        }
        // Without a given total the voucher is worth the sum of its debit legs: 500 and 90 debited
        // against 590 credited give 590. The credits are not added up here.
        v.total_amount = total.value_or(debit);
        for (const auto& line : lines) {
            InventoryEntry ie;
            ie.stock_item_id = line.item_id;
            ie.quantity = line.quantity;
            ie.amount = line.amount;
            // A line without quantity gets rate 0, since the division would give infinity or NaN.
            ie.rate = line.quantity != 0 ? line.amount / line.quantity : 0;
            v.inventory.push_back(ie);
        }
        auto id = post_in_any_year(*db_, v);
        EXPECT_TRUE(id.ok()) << (id.ok() ? "" : id.error());
        // The expectation above marks the test as failed but does not stop it, so the caller goes
        // on with 0 in place of an id.
        return id.ok() ? *id : 0;
    }

    // A credit opening is a positive amount with is_debit false.
    int64_t add_ledger(const std::string& name, int64_t group_id, double opening = 0.0,
                       bool is_debit = true, int64_t company_id = 1) {
        Ledger l;
        l.company_id = company_id;
        l.name = name;
        l.group_id = group_id;
        l.opening_balance = opening;
        l.is_debit = is_debit;
        l.registration_type = "Regular";
        auto id = db_->create_ledger(l);
        EXPECT_TRUE(id.ok()) << (id.ok() ? "" : id.error());
        return id.ok() ? *id : 0;
    }

    int64_t add_item(const std::string& name, double opening_qty, double opening_rate,
                     int64_t unit_id = 1, int64_t company_id = 1) {
        StockItem s;
        s.company_id = company_id;
        s.name = name;
        s.unit_id = unit_id;
        s.taxability = "Taxable";
        s.gst_rate = 18.0;
        s.opening_qty = opening_qty;
        s.opening_rate = opening_rate;
        // The value is derived from quantity and rate, so the three agree: 10 at 100 open at 1
        // 000.
        s.opening_val = opening_qty * opening_rate;
        auto id = db_->create_stock_item(s);
        EXPECT_TRUE(id.ok()) << (id.ok() ? "" : id.error());
        return id.ok() ? *id : 0;
    }

    // Runs fixed SQL on the books connection (for setups that no operation
    // offers, such as user sub-groups or a damaged value).
    void sql(const std::string& text) {
        db_->with_connection([&](sqlite3* c) {
            char* message = nullptr;
            int rc = sqlite3_exec(c, text.c_str(), nullptr, nullptr, &message);
            EXPECT_EQ(rc, SQLITE_OK) << (message ? message : "") << " in " << text;
            // sqlite3_exec allocates the message, so SQLite must free it; on success it is still
            // null and the call does nothing.
            sqlite3_free(message);
        });
    }

    // Reads the first column of the first row and ignores further rows. No row or a failed
    // statement gives -1 without failing the test, while a NULL value reads as 0.
    int64_t scalar(const std::string& text) {
        return db_->with_connection([&](sqlite3* c) {
            sqlite3_stmt* st = nullptr;
            int64_t value = -1;
            if (sqlite3_prepare_v2(c, text.c_str(), -1, &st, nullptr) == SQLITE_OK &&
                sqlite3_step(st) == SQLITE_ROW)
                value = sqlite3_column_int64(st, 0);
            sqlite3_finalize(st);
            return value;
        });
    }

    // Groups belong to a company, so one name may have a different id in each. A name that is not
    // found gives the -1 of scalar.
    int64_t group_id(const std::string& name, int64_t company_id = 1) {
        return scalar("SELECT id FROM account_groups WHERE company_id = " + std::to_string(company_id) +
                      " AND name = '" + name + "'");
    }

    // A user group under `parent`, with the parent's nature.
    int64_t add_group(const std::string& name, int64_t parent) {
        // Company and nature are copied from the parent's row, so neither is passed in. An unknown
        // parent inserts nothing and raises no SQL error. The new id is then read back by name
        // alone, so the name must be new to the whole file.
        sql("INSERT INTO account_groups (company_id, name, parent_id, nature, is_primary) "
            "SELECT company_id, '" + name + "', id, nature, 0 FROM account_groups WHERE id = " +
            std::to_string(parent));
        return scalar("SELECT id FROM account_groups WHERE name = '" + name + "'");
    }

    // Members are destroyed in reverse order, so db_ lets go of the database before the directory
    // object goes. Keep dir_ declared first.
    TempDir dir_;
    std::shared_ptr<Database> db_;
};

}  // namespace zelvora::testing
