// Both returns over a real books file: vouchers posted through the database,
// figures worked out by hand.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <map>

#include "db/database.h"
#include "gst/gst_engine.h"
#include "support/temp_dir.h"

namespace zelvora {
namespace {

class GstBook : public ::testing::Test {
protected:
    void SetUp() override {
        auto opened = Database::open(dir_.file("books.sqlite"));
        ASSERT_TRUE(opened.ok()) << opened.error();
        db_ = *opened;

        auto company = db_->get_company(1);
        ASSERT_TRUE(company.ok()) << company.error();
        Company c = *company;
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
        unit_ = units->front().id;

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
        l.registration_type = l.gstin ? "Regular" : "Unregistered";
        auto id = db_->create_ledger(l);
        ASSERT_TRUE(id.ok()) << id.error();
        ledger_[name] = *id;
    }

    void add_item(const std::string& name, const std::string& hsn, double rate) {
        StockItem s;
        s.company_id = 1;
        s.name = name;
        s.unit_id = unit_;
        s.hsn_sac = hsn;
        s.taxability = "Taxable";
        s.gst_rate = rate;
        auto id = db_->create_stock_item(s);
        ASSERT_TRUE(id.ok()) << id.error();
        item_[name] = *id;
    }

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
        EXPECT_TRUE(id.ok()) << number << ": " << id.error();
        return id.ok() ? *id : 0;
    }

    // The small book: one invoice of each table, two small-supply rates,
    // purchases with eligible and blocked credit, and a note of each kind
    // dated after the document it reverses.
    void post_book() {
        post("Purchase", "P-001", "2026-11-03", "Torvane India Limited", std::nullopt, 5900.0,
             {leg("Purchase Account (18% GST)", 5000.0, true), leg("CGST", 450.0, true), leg("SGST", 450.0, true),
              leg("Torvane India Limited", 5900.0, false)});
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
        post("Credit Note", "CN-001", "2026-11-15", "Korvath Traders", "29", 1180.0,
             {leg("Sales Account (18% GST)", 1000.0, true), leg("IGST", 180.0, true),
              leg("Korvath Traders", 1180.0, false)},
             {line("Widget", 1.0, 1000.0)});
        post("Debit Note", "DN-001", "2026-11-20", "Torvane India Limited", std::nullopt, 590.0,
             {leg("Torvane India Limited", 590.0, true), leg("Purchase Account (18% GST)", 500.0, false),
              leg("CGST", 45.0, false), leg("SGST", 45.0, false)});
        post("Receipt", "R-001", "2026-11-21", "Korvath Traders", std::nullopt, 10620.0,
             {leg("Cash", 10620.0, true), leg("Korvath Traders", 10620.0, false)});
    }

    testing::TempDir dir_;
    std::shared_ptr<Database> db_;
    std::map<std::string, int64_t> group_, ledger_, item_;
    int64_t unit_ = 0;
};

TEST_F(GstBook, EmptyBooksGiveTheEmptyReturns) {
    auto r1 = GstEngine::generate_gstr1(*db_, 1);
    ASSERT_TRUE(r1.ok()) << r1.error();
    EXPECT_EQ(to_json(*r1),
              R"({"gstin":"27AAACZ1234A1Z9","fp":"102026","gt":0.0,"cur_gt":0.0,"b2b":[],"b2cl":[],"b2cs":[],)"
              R"("hsn":{"data":[]},"doc_issue":{"doc_det":[{"doc_num":1,"docs":[{"cancel":0,"from":"INV-0001",)"
              R"("net_issue":0,"num":1,"to":"INV-0001","totnum":0}]}]}})");
    auto r3 = GstEngine::generate_gstr3b(*db_, 1);
    ASSERT_TRUE(r3.ok()) << r3.error();
    EXPECT_EQ(dump_json(*r3), dump_json(GstEngine::build_gstr3b({})));
}

TEST_F(GstBook, Gstr1OfTheSmallBook) {
    post_book();
    auto r = GstEngine::generate_gstr1(*db_, 1);
    ASSERT_TRUE(r.ok()) << r.error();
    // gt = 11800 + 236000 + 1180 + 1120; the period is the oldest invoice's.
    // S-002's party is named "... Sales ...": its 236000 is not taxable value.
    EXPECT_EQ(to_json(*r),
              R"({"gstin":"27AAACZ1234A1Z9","fp":"112026","gt":250100.0,"cur_gt":250100.0,)"
              R"("b2b":[{"ctin":"29ABCDE1234F1Z5","inv":[{"idt":"05-11-2026","inum":"S-001","inv_typ":"R",)"
              R"("itms":[{"itm_det":{"camt":0.0,"csamt":0.0,"iamt":1800.0,"rt":18.0,"samt":0.0,"txval":10000.0},)"
              R"("num":1}],"pos":"29","rchrg":"N","val":11800.0}]}],)"
              R"("b2cl":[{"inv":[{"idt":"08-11-2026","inum":"S-002","itms":[{"itm_det":{"csamt":0.0,)"
              R"("iamt":36000.0,"rt":18.0,"txval":200000.0},"num":1}],"val":236000.0}],"pos":"32"}],)"
              R"("b2cs":[{"camt":60.0,"csamt":0.0,"iamt":0.0,"pos":"27","rt":12.0,"samt":60.0,"sply_ty":"INTRA",)"
              R"("txval":1000.0},{"camt":90.0,"csamt":0.0,"iamt":0.0,"pos":"27","rt":18.0,"samt":90.0,)"
              R"("sply_ty":"INTRA","txval":1000.0}],)"
              R"("hsn":{"data":[)"
              R"({"camt":60.0,"csamt":0.0,"desc":"Notebook","hsn_sc":"4820","iamt":0.0,"num":1,"qty":10.0,)"
              R"("samt":60.0,"txval":1000.0,"uqc":"BOX","val":1120.0},)"
              R"({"camt":90.0,"csamt":0.0,"desc":"Widget","hsn_sc":"8471","iamt":0.0,"num":2,"qty":1.0,)"
              R"("samt":90.0,"txval":1000.0,"uqc":"BOX","val":1180.0},)"
              R"({"camt":0.0,"csamt":0.0,"desc":"Gadget","hsn_sc":"8517","iamt":36000.0,"num":3,"qty":2.0,)"
              R"("samt":0.0,"txval":200000.0,"uqc":"BOX","val":236000.0},)"
              R"({"camt":0.0,"csamt":0.0,"desc":"Widget","hsn_sc":"8471","iamt":1800.0,"num":4,"qty":10.0,)"
              R"("samt":0.0,"txval":10000.0,"uqc":"BOX","val":11800.0}]},)"
              R"("doc_issue":{"doc_det":[{"doc_num":1,"docs":[{"cancel":0,"from":"INV-0001","net_issue":4,)"
              R"("num":1,"to":"INV-0004","totnum":4}]}]}})");
    // The download form carries the same value, and a second run the same bytes.
    EXPECT_EQ(JsonValue::parse(to_json_pretty(*r)), JsonValue::parse(to_json(*r)));
    auto again = GstEngine::generate_gstr1(*db_, 1);
    ASSERT_TRUE(again.ok());
    EXPECT_EQ(to_json_pretty(*again), to_json_pretty(*r));
}

TEST_F(GstBook, Gstr3bOfTheSmallBook) {
    post_book();
    auto r = GstEngine::generate_gstr3b(*db_, 1);
    ASSERT_TRUE(r.ok()) << r.error();
    // Outward: 10000 + 200000 + 1000 + 1000 less the note's 1000; IGST
    // 1800 + 36000 less 180; CGST and SGST 90 + 60.
    // Credit: 450 less the debit note's 45 each; the car's 180 is blocked.
    EXPECT_EQ(dump_json(*r),
              R"j({"table_3_1":{"outward_taxable_supplies":{"cess":0.0,"cgst":150.0,"igst":37620.0,"sgst":150.0,)j"
              R"j("total_taxable_value":211000.0},"title":"Details of Outward Supplies and inward supplies liable )j"
              R"j(to reverse charge"},"table_4_itc":{"all_other_itc":{"cess":0.0,"cgst":405.0,"igst":0.0,"sgst":405.0},)j"
              R"j("ineligible_itc_table_4d":{"as_per_section_17_5":{"cess":0.0,"cgst":0.0,"igst":180.0,"sgst":0.0},)j"
              R"j("others":{"cess":0.0,"cgst":0.0,"igst":0.0,"sgst":0.0}},"net_itc_available":{"cess":0.0,)j"
              R"j("cgst":405.0,"igst":0.0,"sgst":405.0},"title":"Eligible and Ineligible Input Tax Credit (ITC)"}})j");
}

TEST_F(GstBook, OnlyTheThousandNewestVouchersCount) {
    post("Sales", "S-OLD", "2026-01-02", "Korvath Traders", "29", 1180.0,
         {leg("Korvath Traders", 1180.0, true), leg("Sales Account (18% GST)", 1000.0, false),
          leg("IGST", 180.0, false)});
    auto receipts = [&](int from, int count) {
        db_->with_connection([&](sqlite3* c) {
            ASSERT_EQ(sqlite3_exec(c, "BEGIN", nullptr, nullptr, nullptr), SQLITE_OK);
            for (int i = from; i < from + count; ++i) {
                Voucher v;
                v.company_id = 1;
                v.voucher_type = "Receipt";
                v.voucher_number = "R-" + std::to_string(i);
                v.date = "2026-11-30";
                v.total_amount = 10.0;
                v.entries = {leg("Cash", 10.0, true), leg("Korvath Traders", 10.0, false)};
                auto id = Database::create_voucher_in_transaction(c, v);
                ASSERT_TRUE(id.ok()) << id.error();
            }
            ASSERT_EQ(sqlite3_exec(c, "COMMIT", nullptr, nullptr, nullptr), SQLITE_OK);
        });
    };
    auto sales_seen = [&] {
        auto r1 = GstEngine::generate_gstr1(*db_, 1);
        auto r3 = GstEngine::generate_gstr3b(*db_, 1);
        EXPECT_TRUE(r1.ok() && r3.ok());
        const double igst = (*r3)["table_3_1"]["outward_taxable_supplies"]["igst"].get<double>();
        EXPECT_EQ(r1->gt != 0.0, igst != 0.0);
        return r1->gt != 0.0;
    };
    receipts(0, 999);
    EXPECT_TRUE(sales_seen());  // the thousandth newest
    receipts(999, 1);
    EXPECT_FALSE(sales_seen());  // now the thousand-and-first
}

TEST_F(GstBook, AFailedReadIsAnErrorAndNeverAPlaceholderReturn) {
    post_book();
    // No such company: no return at all rather than one under a stand-in GSTIN.
    auto missing = GstEngine::generate_gstr1(*db_, 42);
    EXPECT_FALSE(missing.ok());

    // A books file whose line table is gone cannot be read: both returns
    // say so instead of going out with empty tables.
    db_->with_connection([](sqlite3* c) {
        ASSERT_EQ(sqlite3_exec(c, "PRAGMA foreign_keys=OFF; DROP TABLE inventory_entries;", nullptr, nullptr, nullptr),
                  SQLITE_OK);
    });
    auto r1 = GstEngine::generate_gstr1(*db_, 1);
    ASSERT_FALSE(r1.ok());
    EXPECT_NE(r1.error().find("inventory_entries"), std::string::npos) << r1.error();
    auto r3 = GstEngine::generate_gstr3b(*db_, 1);
    ASSERT_FALSE(r3.ok());
    EXPECT_NE(r3.error().find("inventory_entries"), std::string::npos) << r3.error();
}

}  // namespace
}  // namespace zelvora
