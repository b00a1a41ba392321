// Both returns over a real books file: vouchers posted through the database,
// figures worked out by hand.
#include "gst_book_fixture.h"

namespace zelvora {
namespace {

TEST_F(GstBook, EmptyBooksGiveTheEmptyReturns) {
    auto r1 = GstEngine::generate_gstr1(*db_, 1);
    ASSERT_TRUE(r1.ok()) << r1.error();
    // No voucher: the first month of the financial year, and no document
    // summary made up for invoices never issued.
    EXPECT_EQ(to_json(*r1),
              R"({"gstin":"27AAACZ1234A1Z9","fp":"042026","gt":0.0,"cur_gt":0.0,"b2b":[],"b2cl":[],"b2cs":[],)"
              R"("hsn":{"data":[]},"doc_issue":{"doc_det":[]}})");
    auto r3 = GstEngine::generate_gstr3b(*db_, 1);
    ASSERT_TRUE(r3.ok()) << r3.error();
    EXPECT_EQ(dump_json(*r3), dump_json(GstEngine::build_gstr3b(GstMasters{}, {})));
}

TEST_F(GstBook, Gstr1OfTheSmallBook) {
    post_book();
    auto r = GstEngine::generate_gstr1(*db_, 1);
    ASSERT_TRUE(r.ok()) << r.error();
    // gt = 11800 + 236000 + 1180 + 1120; the period is November's, the month
    // of the newest voucher. The credit note to the registered buyer is in
    // cdnr; the debit note returns a purchase and is not an outward supply.
    // S-002's party is named "... Sales ...": only its sales ledger's 200000
    // is taxable value. Rates come from the items (Notebook 12 %).
    // HSN by code, unit and rate, net of the note: Widget 8471 at 18 % is
    // 10000 (S-001, IGST 1800) + 1000 (S-003, CGST 90 + SGST 90) - 1000
    // (CN-001, IGST 180): txval 10000, iamt 1620, qty 10 + 1 - 1.
    // Units are Nos, so uqc NOS. Documents: four invoices S-001..S-004 and
    // one credit note.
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
              R"("cdnr":[{"ctin":"29ABCDE1234F1Z5","nt":[{"inv_typ":"R","itms":[{"itm_det":{"camt":0.0,"csamt":0.0,)"
              R"("iamt":180.0,"rt":18.0,"samt":0.0,"txval":1000.0},"num":1}],"nt_dt":"15-11-2026","nt_num":"CN-001",)"
              R"("ntty":"C","pos":"29","rchrg":"N","val":1180.0}]}],)"
              R"("hsn":{"data":[)"
              R"({"camt":60.0,"csamt":0.0,"desc":"Notebook","hsn_sc":"4820","iamt":0.0,"num":1,"qty":10.0,"rt":12.0,)"
              R"("samt":60.0,"txval":1000.0,"uqc":"NOS","val":1120.0},)"
              R"({"camt":90.0,"csamt":0.0,"desc":"Widget","hsn_sc":"8471","iamt":1620.0,"num":2,"qty":10.0,"rt":18.0,)"
              R"("samt":90.0,"txval":10000.0,"uqc":"NOS","val":11800.0},)"
              R"({"camt":0.0,"csamt":0.0,"desc":"Gadget","hsn_sc":"8517","iamt":36000.0,"num":3,"qty":2.0,"rt":18.0,)"
              R"("samt":0.0,"txval":200000.0,"uqc":"NOS","val":236000.0}]},)"
              R"("doc_issue":{"doc_det":[{"doc_num":1,"docs":[{"cancel":0,"from":"S-001","net_issue":4,)"
              R"("num":1,"to":"S-004","totnum":4}]},{"doc_num":5,"docs":[{"cancel":0,"from":"CN-001",)"
              R"("net_issue":1,"num":1,"to":"CN-001","totnum":1}]}]}})");
    EXPECT_TRUE(r->to_fix.empty());
    // The download form carries the same value, and a second run the same bytes.
    EXPECT_EQ(JsonValue::parse(to_json_pretty(*r)), JsonValue::parse(to_json(*r)));
    auto again = GstEngine::generate_gstr1(*db_, 1);
    ASSERT_TRUE(again.ok());
    EXPECT_EQ(to_json_pretty(*again), to_json_pretty(*r));
}

TEST_F(GstBook, Gstr3bOfTheSmallBook) {
    post_book();
    // GSTR-3B has no table for notes, so they are netted into the totals, where GSTR-1 lists them
    // separately. The net credit equals the eligible 405 of each tax, and the blocked IGST does
    // not enter it.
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

// One tax period, all of it: however many vouchers it holds, and nothing of
// another month.
TEST_F(GstBook, EveryVoucherOfThePeriodCountsAndNoOther) {
    // Posted first and in the month before, to a registered buyer. If it leaked into November it
    // would show both in gt and as a b2b entry.
    post("Sales", "S-OLD", "2026-10-02", "Korvath Traders", "29", 1180.0,
         {leg("Korvath Traders", 1180.0, true), leg("Sales Account (18% GST)", 1000.0, false),
          leg("IGST", 180.0, false)});
    // Works on the raw handle so that one transaction spans all the inserts;
    // create_voucher_in_transaction is called between BEGIN and COMMIT and leaves both to its
    // caller.
    db_->with_connection([&](sqlite3* c) {
        ASSERT_EQ(sqlite3_exec(c, "BEGIN", nullptr, nullptr, nullptr), SQLITE_OK);
        // A read that stopped at 1,000 vouchers would give a gt of 118,000 where 118,118 is
        // expected.
        for (int i = 0; i < 1001; ++i) {
            Voucher v;
            v.company_id = 1;
            v.voucher_type = "Sales";
            v.voucher_number = "S-" + std::to_string(i);
            // Spreads the vouchers over the thirty days of November. A remainder of 8 gives 09 and
            // 9 gives 10, so the zero is put in front below nine and the date stays in sortable
            // form.
            v.date = "2026-11-" + std::string(i % 30 < 9 ? "0" : "") + std::to_string(i % 30 + 1);
            v.place_of_supply = "27";
            v.total_amount = 118.0;
            v.entries = {leg("Cash", 118.0, true), leg("Sales Account (18% GST)", 100.0, false),
                         leg("CGST", 9.0, false), leg("SGST", 9.0, false)};
            auto id = Database::create_voucher_in_transaction(c, v);
            ASSERT_TRUE(id.ok()) << id.error();
        }
        ASSERT_EQ(sqlite3_exec(c, "COMMIT", nullptr, nullptr, nullptr), SQLITE_OK);
    });
    auto november = GstEngine::generate_gstr1(*db_, 1);
    ASSERT_TRUE(november.ok()) << november.error();
    EXPECT_EQ(november->fp, "112026");
    EXPECT_DOUBLE_EQ(november->gt, 1001 * 118.0);
    EXPECT_TRUE(november->b2b.empty());  // October's B2B sale is not November's
    // Same state and same rate, so all the sales add up in a single row: 1,001 x 100 = 100,100.
    ASSERT_EQ(november->b2cs.size(), 1u);
    EXPECT_DOUBLE_EQ(november->b2cs[0]["txval"].get<double>(), 100100.0);
    auto r3 = GstEngine::generate_gstr3b(*db_, 1);
    ASSERT_TRUE(r3.ok());
    EXPECT_DOUBLE_EQ((*r3)["table_3_1"]["outward_taxable_supplies"]["total_taxable_value"].get<double>(), 100100.0);

    // An explicit period, month before year, overrides the newest voucher's month and reaches back
    // to the earlier sale.
    auto october = GstEngine::generate_gstr1(*db_, 1, std::string("102026"));
    ASSERT_TRUE(october.ok()) << october.error();
    EXPECT_EQ(october->fp, "102026");
    EXPECT_DOUBLE_EQ(october->gt, 1180.0);
    EXPECT_EQ(october->b2b.size(), 1u);
    auto october3b = GstEngine::generate_gstr3b(*db_, 1, std::string("102026"));
    ASSERT_TRUE(october3b.ok());
    EXPECT_DOUBLE_EQ((*october3b)["table_3_1"]["outward_taxable_supplies"]["igst"].get<double>(), 180.0);

    // A period must be six digits with a month from 01 to 12. Both returns refuse anything else
    // and do not fall back to the newest month.
    for (const char* bad : {"132026", "002026", "1026", "10-2026", "1a2026", ""}) {
        EXPECT_FALSE(GstEngine::generate_gstr1(*db_, 1, std::string(bad)).ok()) << bad;
        EXPECT_FALSE(GstEngine::generate_gstr3b(*db_, 1, std::string(bad)).ok()) << bad;
    }
    // A well-formed month without vouchers is no error; it gives a return with zero totals.
    auto december = GstEngine::generate_gstr1(*db_, 1, std::string("122026"));
    ASSERT_TRUE(december.ok());
    EXPECT_DOUBLE_EQ(december->gt, 0.0);
}

// A month with a B2B sale, a B2CL sale and a credit note against the B2B
// sale: GSTR-1's supplies net of its notes equal GSTR-3B's table 3.1.
TEST_F(GstBook, Gstr1NetOfNotesEqualsGstr3b) {
    // A second unregistered buyer in state 32, whose one sale and one large credit note fill b2cl
    // and cdnur.
    add_ledger("Oruvan Exports", "Sundry Debtors", std::nullopt, "32");
    post("Sales", "S-1", "2026-12-03", "Korvath Traders", "29", 59000.0,
         {leg("Korvath Traders", 59000.0, true), leg("Sales Account (18% GST)", 50000.0, false),
          leg("IGST", 9000.0, false)});
    post("Sales", "S-2", "2026-12-05", "Oruvan Exports", "32", 177000.0,
         {leg("Oruvan Exports", 177000.0, true), leg("Sales Account (18% GST)", 150000.0, false),
          leg("IGST", 27000.0, false)});
    post("Credit Note", "CN-1", "2026-12-20", "Korvath Traders", "29", 11800.0,
         {leg("Sales Account (18% GST)", 10000.0, true), leg("IGST", 1800.0, true),
          leg("Korvath Traders", 11800.0, false)});
    // A large credit note to the unregistered buyer across states.
    post("Credit Note", "CN-2", "2026-12-22", "Oruvan Exports", "32", 118000.0,
         {leg("Sales Account (18% GST)", 100000.0, true), leg("IGST", 18000.0, true),
          leg("Oruvan Exports", 118000.0, false)});
    // November's sale stays out of December's returns.
    post("Sales", "S-0", "2026-11-28", "Korvath Traders", "29", 1180.0,
         {leg("Korvath Traders", 1180.0, true), leg("Sales Account (18% GST)", 1000.0, false),
          leg("IGST", 180.0, false)});

    // The counts that follow show one entry in each of the four tables. They also guard the
    // indexing with [0] further down.
    auto r1 = GstEngine::generate_gstr1(*db_, 1, std::string("122026"));
    ASSERT_TRUE(r1.ok()) << r1.error();
    EXPECT_EQ(r1->fp, "122026");
    ASSERT_EQ(r1->b2b.size(), 1u);
    ASSERT_EQ(r1->b2cl.size(), 1u);
    ASSERT_EQ(r1->cdnr.size(), 1u);
    ASSERT_EQ(r1->cdnur.size(), 1u);
    const JsonValue& note = r1->cdnr[0]["nt"][0];
    EXPECT_EQ(note["ntty"], "C");
    EXPECT_EQ(note["nt_num"], "CN-1");
    // The books store year, month, day; the return writes day, month, year.
    EXPECT_EQ(note["nt_dt"], "20-12-2026");
    EXPECT_DOUBLE_EQ(note["itms"][0]["itm_det"]["txval"].get<double>(), 10000.0);
    EXPECT_DOUBLE_EQ(note["itms"][0]["itm_det"]["iamt"].get<double>(), 1800.0);
    // Notes to unregistered buyers carry the type of the sale they reverse. They form a flat list,
    // whereas cdnr groups its notes by buyer under nt.
    EXPECT_EQ(r1->cdnur[0]["typ"], "B2CL");
    EXPECT_DOUBLE_EQ(r1->cdnur[0]["itms"][0]["itm_det"]["txval"].get<double>(), 100000.0);

    // By hand: 50 000 + 150 000 - 10 000 - 100 000 = 90 000 taxable;
    // 9 000 + 27 000 - 1 800 - 18 000 = 16 200 IGST.
    auto det = [](const JsonValue& inv) { return inv["itms"][0]["itm_det"]; };
    // The first item is enough for each document, since each has a single rate. The loops differ
    // with the shape of the tables: b2b and cdnr nest by buyer, b2cl by state, and b2cs rows hold
    // their figures directly. Supplies are added and both kinds of note subtracted.
    double taxable = 0, igst = 0;
    for (const auto& g : r1->b2b)
        for (const auto& inv : g["inv"]) taxable += det(inv)["txval"].get<double>(), igst += det(inv)["iamt"].get<double>();
    for (const auto& el : r1->b2cl)
        for (const auto& inv : el["inv"]) taxable += det(inv)["txval"].get<double>(), igst += det(inv)["iamt"].get<double>();
    for (const auto& el : r1->b2cs) taxable += el["txval"].get<double>(), igst += el["iamt"].get<double>();
    for (const auto& g : r1->cdnr)
        for (const auto& nt : g["nt"]) taxable -= det(nt)["txval"].get<double>(), igst -= det(nt)["iamt"].get<double>();
    for (const auto& nt : r1->cdnur) taxable -= det(nt)["txval"].get<double>(), igst -= det(nt)["iamt"].get<double>();
    EXPECT_DOUBLE_EQ(taxable, 90000.0);
    EXPECT_DOUBLE_EQ(igst, 16200.0);

    // GSTR-3B reaches its figures by its own netting, so agreement here ties the two returns to
    // each other as well as to the hand calculation.
    auto r3 = GstEngine::generate_gstr3b(*db_, 1, std::string("122026"));
    ASSERT_TRUE(r3.ok()) << r3.error();
    const JsonValue& out = (*r3)["table_3_1"]["outward_taxable_supplies"];
    EXPECT_DOUBLE_EQ(out["total_taxable_value"].get<double>(), 90000.0);
    EXPECT_DOUBLE_EQ(out["igst"].get<double>(), 16200.0);
    // Without a period both take December, the newest voucher's month.
    auto latest = GstEngine::generate_gstr1(*db_, 1);
    ASSERT_TRUE(latest.ok());
    // S-0 was posted last but is dated November. The newest voucher is therefore found by its
    // date, not by the order of posting.
    EXPECT_EQ(to_json(*latest), to_json(*r1));
}

TEST_F(GstBook, AFailedReadIsAnErrorAndNeverAPlaceholderReturn) {
    post_book();
    // No such company: no return at all rather than one under a stand-in GSTIN.
    auto missing = GstEngine::generate_gstr1(*db_, 42);
    EXPECT_FALSE(missing.ok());

    // A books file whose line table is gone cannot be read: both returns
    // say so instead of going out with empty tables.
    db_->with_connection([](sqlite3* c) {
        // Foreign keys are switched off first because dropping a table counts in SQLite as
        // deleting its rows, which the constraints might refuse.
        ASSERT_EQ(sqlite3_exec(c, "PRAGMA foreign_keys=OFF; DROP TABLE inventory_entries;", nullptr, nullptr, nullptr),
                  SQLITE_OK);
    });
    auto r1 = GstEngine::generate_gstr1(*db_, 1);
    ASSERT_FALSE(r1.ok());
    // The message has to name the table, so the failure is known to come from this read and not
    // from some other cause.
    EXPECT_NE(r1.error().find("inventory_entries"), std::string::npos) << r1.error();
    // GSTR-3B shows no stock lines, yet it too must fail, since it needs the vouchers read in
    // full.
    auto r3 = GstEngine::generate_gstr3b(*db_, 1);
    ASSERT_FALSE(r3.ok());
    EXPECT_NE(r3.error().find("inventory_entries"), std::string::npos) << r3.error();
}

}  // namespace
}  // namespace zelvora
