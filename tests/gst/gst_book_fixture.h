/*
 * Sets up one on-disk books file per test and gives the tests short helpers to fill it. SetUp
 * opens the database, fixes the seller's state and loads the ids of existing groups, ledgers and
 * units into maps by name. The add_ helpers record new ids in the same maps, and leg, line and
 * post look names up there, so a master must exist before a voucher mentions it. post_book strings
 * these together into a month of vouchers that the return tests check to the rupee.
 */
#pragma once
// A real books file for the GST tests: the sample company moved to
// Maharashtra (27), with buyers, sales ledgers and items of several rates.
// Vouchers are posted through the database; figures are worked by hand.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <map>

#include "db/database.h"
#include "gst/gst_engine.h"
#include "support/temp_dir.h"

namespace zelvora {

class GstBook : public ::testing::Test {
protected:
    // Order matters: add_ledger needs group_ filled and add_item needs unit_, so the lookups are
    // loaded before any master is added.
    void SetUp() override {
        auto opened = Database::open(dir_.file("books.sqlite"));
        ASSERT_TRUE(opened.ok()) << opened.error();
        db_ = *opened;

        auto company = db_->get_company(1);
        ASSERT_TRUE(company.ok()) << company.error();
        Company c = *company;
        // State, code and the GSTIN's first two digits must agree on 27. The tests expect a supply
        // to 27 to carry CGST and SGST, and one to 29 or 32 to carry IGST.
        c.state = "Maharashtra";
        c.state_code = "27";
        c.gstin = "27AAACZ1234A1Z9";
        ASSERT_TRUE(db_->update_company(c).ok());

        auto groups = db_->get_groups(1);
        ASSERT_TRUE(groups.ok()) << groups.error();
        for (const auto& g : *groups) group_[g.name] = g.id;
        auto ledgers = db_->get_ledgers(1);
        ASSERT_TRUE(ledgers.ok()) << ledgers.error();
        for (const auto& l : *ledgers) ledger_[l.name] = l.id;
        auto units = db_->get_units(1);
        ASSERT_TRUE(units.ok() && !units->empty());
        for (const auto& u : *units) unit_[u.symbol] = u.id;

        // One buyer with a GSTIN and one without, both outside state 27, so that the same kind of
        // sale lands in b2b for the first and b2cl for the second.
        add_ledger("Korvath Traders", "Sundry Debtors", "29ABCDE1234F1Z5", "29");
        add_ledger("Dhanvek Sales Corp", "Sundry Debtors", std::nullopt, "32");
        add_ledger("Sales Account (12% GST)", "Sales Accounts", std::nullopt, std::nullopt);
        add_item("Widget", "8471", 18.0);
        add_item("Gadget", "8517", 18.0);
        add_item("Notebook", "4820", 12.0);
    }

    void add_ledger(const std::string& name, const std::string& group, std::optional<std::string> gstin,
                    std::optional<std::string> state_code) {
        Ledger l;
        l.company_id = 1;
        l.name = name;
        l.group_id = group_.at(group);
        l.gstin = std::move(gstin);
        l.state_code = std::move(state_code);
        // Tests l.gstin, not the parameter, which has already been moved from.
        l.registration_type = l.gstin ? "Regular" : "Unregistered";
        auto id = db_->create_ledger(l);
        ASSERT_TRUE(id.ok()) << id.error();
        ledger_[name] = *id;
    }

    // Inserts the row by SQL on the database's own connection. The parent must already be in
    // group_, or at() throws.
    void add_group(const std::string& name, const std::string& parent) {
        AccountGroup g;
        g.company_id = 1;
        g.name = name;
        g.parent_id = group_.at(parent);
        g.nature = "Income";
        db_->with_connection([&](sqlite3* c) {
            sqlite3_stmt* st = nullptr;
            ASSERT_EQ(sqlite3_prepare_v2(c, "INSERT INTO account_groups (company_id, name, parent_id, nature) "
                                            "VALUES (1, ?1, ?2, 'Income')", -1, &st, nullptr), SQLITE_OK);
            sqlite3_bind_text(st, 1, name.c_str(), -1, SQLITE_TRANSIENT);
            sqlite3_bind_int64(st, 2, *g.parent_id);
            ASSERT_EQ(sqlite3_step(st), SQLITE_DONE);
            sqlite3_finalize(st);
            // The rowid belongs to this connection's latest insert, so it is read before anything
            // else can insert.
            group_[name] = sqlite3_last_insert_rowid(c);
        });
    }

    // Here rate is the GST percentage, such as 18.0; in line() it is the price per unit.
    void add_item(const std::string& name, std::optional<std::string> hsn, double rate,
                  const std::string& unit = "Nos") {
        StockItem s;
        s.company_id = 1;
        s.name = name;
        s.unit_id = unit_.at(unit);
        s.hsn_sac = std::move(hsn);
        s.taxability = "Taxable";
        s.gst_rate = rate;
        auto id = db_->create_stock_item(s);
        ASSERT_TRUE(id.ok()) << id.error();
        item_[name] = *id;
    }

    // The amount stays positive; is_debit alone carries the side.
    VoucherEntry leg(const std::string& ledger, double amount, bool is_debit) {
        VoucherEntry e;
        e.ledger_id = ledger_.at(ledger);
        e.amount = amount;
        e.is_debit = is_debit;
        e.bill_ref_type = "New Ref";
        return e;
    }

    InventoryEntry line(const std::string& item, double qty, double rate) {
        InventoryEntry l;
        l.stock_item_id = item_.at(item);
        l.quantity = qty;
        l.rate = rate;
        l.amount = qty * rate;
        return l;
    }

    // Returns the new voucher's id, or 0 after a recorded failure. Dates are year-month-day text,
    // and a named party must already be in ledger_.
    int64_t post(const std::string& type, const std::string& number, const std::string& date,
                 std::optional<std::string> party, std::optional<std::string> pos, double total,
                 std::vector<VoucherEntry> entries, std::vector<InventoryEntry> inventory = {},
                 std::optional<std::string> narration = std::nullopt) {
        Voucher v;
        v.company_id = 1;
        v.voucher_type = type;
        v.voucher_number = number;
        v.date = date;
        if (party) v.party_ledger_id = ledger_.at(*party);
        v.place_of_supply = std::move(pos);
        v.narration = std::move(narration);
        v.is_invoice = true;
        v.total_amount = total;
        v.entries = std::move(entries);
        v.inventory = std::move(inventory);
        auto id = db_->create_voucher(v);
        // EXPECT rather than ASSERT, because a fatal assertion cannot be used in a function that
        // returns a value.
        EXPECT_TRUE(id.ok()) << number << ": " << id.error();
        return id.ok() ? *id : 0;
    }

    // The small book: one invoice of each table, two small-supply rates,
    // purchases with eligible and blocked credit, and a note of each kind
    // dated after the document it reverses.
    void post_book() {
        // Debits equal credits in each voucher: here 5000 + 450 + 450 = 5900. The purchase, tax
        // and supplier ledgers are not added by SetUp, so they must come with the opened database.
        post("Purchase", "P-001", "2026-11-03", "Torvane India Limited", std::nullopt, 5900.0,
             {leg("Purchase Account (18% GST)", 5000.0, true), leg("CGST", 450.0, true), leg("SGST", 450.0, true),
              leg("Torvane India Limited", 5900.0, false)});
        // The narration marks the credit as blocked; the GSTR-3B test expects this 180 under
        // section 17(5) and not in the net credit.
        post("Purchase", "P-002", "2026-11-04", "Torvane India Limited", std::nullopt, 1180.0,
             {leg("Purchase Account (18% GST)", 1000.0, true), leg("IGST", 180.0, true),
              leg("Torvane India Limited", 1180.0, false)},
             {}, "Director's car - Blocked ITC u/s 17(5)");
        post("Sales", "S-001", "2026-11-05", "Korvath Traders", "29", 11800.0,
             {leg("Korvath Traders", 11800.0, true), leg("Sales Account (18% GST)", 10000.0, false),
              leg("IGST", 1800.0, false)},
             {line("Widget", 10.0, 1000.0)});
        post("Sales", "S-002", "2026-11-08", "Dhanvek Sales Corp", "32", 236000.0,
             {leg("Dhanvek Sales Corp", 236000.0, true), leg("Sales Account (18% GST)", 200000.0, false),
              leg("IGST", 36000.0, false)},
             {line("Gadget", 2.0, 100000.0)});
        post("Sales", "S-003", "2026-11-10", "Cash", "27", 1180.0,
             {leg("Cash", 1180.0, true), leg("Sales Account (18% GST)", 1000.0, false), leg("CGST", 90.0, false),
              leg("SGST", 90.0, false)},
             {line("Widget", 1.0, 1000.0)});
        post("Sales", "S-004", "2026-11-12", "Cash", "27", 1120.0,
             {leg("Cash", 1120.0, true), leg("Sales Account (12% GST)", 1000.0, false), leg("CGST", 60.0, false),
              leg("SGST", 60.0, false)},
             {line("Notebook", 10.0, 100.0)});
        // Takes back one of S-001's ten widgets, with the sale's sides swapped: 1000 + 180 = 1180.
        post("Credit Note", "CN-001", "2026-11-15", "Korvath Traders", "29", 1180.0,
             {leg("Sales Account (18% GST)", 1000.0, true), leg("IGST", 180.0, true),
              leg("Korvath Traders", 1180.0, false)},
             {line("Widget", 1.0, 1000.0)});
        post("Debit Note", "DN-001", "2026-11-20", "Torvane India Limited", std::nullopt, 590.0,
             {leg("Torvane India Limited", 590.0, true), leg("Purchase Account (18% GST)", 500.0, false),
              leg("CGST", 45.0, false), leg("SGST", 45.0, false)});
        // Settles what the buyer still owes, 11800 - 1180 = 10620. It is the newest voucher, so a
        // return asked for without a period falls in November.
        post("Receipt", "R-001", "2026-11-21", "Korvath Traders", std::nullopt, 10620.0,
             {leg("Cash", 10620.0, true), leg("Korvath Traders", 10620.0, false)});
    }

    // Declared before db_ so that it is destroyed after it: members go in reverse order, and the
    // fixture drops its database handle first.
    testing::TempDir dir_;
    std::shared_ptr<Database> db_;
    void remove(int64_t voucher_id) {
        auto done = db_->delete_voucher(voucher_id);
        // Both checks are needed: the call must succeed and its result must be true.
        ASSERT_TRUE(done.ok() && *done);
    }

    // Name to row id. Lookups use at(), so a misspelt name throws instead of posting against id 0.
    std::map<std::string, int64_t> group_, ledger_, item_, unit_;
};


}  // namespace zelvora
