// The classing rules of both returns over hand-made records.
#include <gtest/gtest.h>

#include "gst/gst_engine.h"
#include "gst_fixtures.h"
#include "models/money.h"

namespace zelvora {
namespace {

using testing::gst_company;
using testing::leg;
using testing::line;
using testing::party_ledger;
using testing::voucher;

double num(const JsonValue& obj, const char* key) { return obj.at(key).get<double>(); }

// None marks a leg that adds to no column at all.
enum class Col { None, Taxable, Cgst, Sgst, Igst };

// One ledger name and the column its amount must reach in each return. The two are kept apart
// because a name with several tax words can be classed differently.
struct WordCase {
    std::optional<std::string> ledger;
    Col gstr1;
    Col gstr3b;
};

// Matching is by case-sensitive substring, and "Sales" outranks the tax words, so "Sales IGST" is
// taxable value. When two tax words meet, GSTR-1 settles on CGST or SGST ahead of IGST, while
// GSTR-3B takes IGST first.
TEST(GstWords, EntryLedgerNamesDecideTheColumnInBothReturns) {
    const WordCase cases[] = {
        {"CGST", Col::Cgst, Col::Cgst},
        {"SGST", Col::Sgst, Col::Sgst},
        {"IGST", Col::Igst, Col::Igst},
        {"Output CGST @9%", Col::Cgst, Col::Cgst},
        {"Sales Account (5% GST)", Col::Taxable, Col::Taxable},
        {"Sales IGST", Col::Taxable, Col::Taxable},
        // The two returns look for the tax words in different orders.
        {"CGST IGST", Col::Cgst, Col::Igst},
        {"SGST IGST", Col::Sgst, Col::Igst},
        {"CGST SGST", Col::Cgst, Col::Cgst},
        {"sales", Col::None, Col::None},
        {"igst", Col::None, Col::None},
        {"Round Off", Col::None, Col::None},
        {std::nullopt, Col::None, Col::None},
    };
    // The party's own ledger has "Sales" in its name; its leg must never
    // count, in any row.
    const std::vector<Ledger> ledgers{party_ledger(50, "Dhanvek Sales Corp", std::nullopt, "27")};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.ledger.value_or("<no name>"));
        // The fixed 1000.0 sales leg keeps the taxable value above zero, so GSTR-1 does not fall
        // back to splitting the total, which would hide where the 50.0 leg went.
        Voucher v = voucher("Sales", "S-1", "2026-10-14", 1230.0,
                            {leg(50, "Dhanvek Sales Corp", 1230.0, true),
                             leg(9, "Sales Account (18% GST)", 1000.0, false), leg(70, c.ledger, 50.0, false)},
                            "27", 50);

        // The 1000.0 is expected under Taxable in every row, and the 50.0 under the column being
        // tested. A CGST leg gives taxable 1000 and cgst 50; a second taxable leg gives 1050; a
        // leg of class None leaves 1000 and zeros.
        auto expect = [&](Col col, Col which) { return 50.0 * (col == which) + 1000.0 * (which == Col::Taxable); };

        Gstr1Export r = GstEngine::build_gstr1(gst_company("27"), {v}, ledgers);
        ASSERT_EQ(r.b2cs.size(), 1u);
        const JsonValue& g = r.b2cs[0];
        EXPECT_EQ(num(g, "txval"), expect(c.gstr1, Col::Taxable));
        EXPECT_EQ(num(g, "camt"), expect(c.gstr1, Col::Cgst));
        EXPECT_EQ(num(g, "samt"), expect(c.gstr1, Col::Sgst));
        EXPECT_EQ(num(g, "iamt"), expect(c.gstr1, Col::Igst));

        // This return gets the vouchers without the ledger list, so the party's leg has to be left
        // out using the voucher alone.
        JsonValue b = GstEngine::build_gstr3b({v});
        const JsonValue& o = b["table_3_1"]["outward_taxable_supplies"];
        EXPECT_EQ(num(o, "total_taxable_value"), expect(c.gstr3b, Col::Taxable));
        EXPECT_EQ(num(o, "cgst"), expect(c.gstr3b, Col::Cgst));
        EXPECT_EQ(num(o, "sgst"), expect(c.gstr3b, Col::Sgst));
        EXPECT_EQ(num(o, "igst"), expect(c.gstr3b, Col::Igst));
    }
}

// Which table a single invoice lands in.
std::string table_of(const Gstr1Export& r) {
    // The first table with content wins, so the answer means something only for a return built
    // from a single invoice. The supply type is added for B2CS because both kinds share that
    // table.
    if (!r.b2b.empty()) return "B2B";
    if (!r.b2cl.empty()) return "B2CL";
    if (!r.b2cs.empty()) return "B2CS " + r.b2cs[0].at("sply_ty").get<std::string>();
    return "none";
}

// A GSTIN of exactly 15 bytes means B2B, whatever the value or place of supply. Any other length
// counts as unregistered: then an inter-state invoice strictly above 100000 goes to B2CL and the
// rest go to B2CS. So 100000.01 is B2CL, while 100000.0 is still B2CS.
TEST(Gstr1Classes, BuyerGstinLengthAndInvoiceValueChooseTheTable) {
    struct Case {
        std::optional<std::string> gstin;
        std::string pos;
        double total;
        std::string table;
    };
    const Case cases[] = {
        {"29ABCDE1234F1Z5", "29", 500.0, "B2B"},
        {"29ABCDE1234F1Z5", "27", 500.0, "B2B"},
        {"29ABCDE1234F1Z", "29", 100000.01, "B2CL"},      // 14 bytes
        {"29ABCDE1234F1Z55", "29", 100000.01, "B2CL"},    // 16 bytes
        {"29ABCDE1234F1Z", "29", 100000.0, "B2CS INTER"},  // exactly the threshold
        {std::nullopt, "29", 250000.0, "B2CL"},
        {std::nullopt, "27", 250000.0, "B2CS INTRA"},      // large but intra-state
        {"", "29", 99999.99, "B2CS INTER"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.gstin.value_or("<none>") + " " + c.pos + " " + std::to_string(c.total));
        // The party's state is 29 in every row, so the rows with place of supply 27 also show that
        // the voucher's own value wins over the ledger's.
        const std::vector<Ledger> ledgers{party_ledger(12, "Korvath Traders", c.gstin, "29")};
        Voucher v = voucher("Sales", "S-1", "2026-10-14", c.total,
                            {leg(12, "Korvath Traders", c.total, true),
                             leg(9, "Sales Account (18% GST)", c.total, false)},
                            c.pos, 12);
        EXPECT_EQ(table_of(GstEngine::build_gstr1(gst_company("27"), {v}, ledgers)), c.table);
    }
}

// Without a sales ledger leg the total is taken to include 18 percent tax: 1180 / 1.18 gives a
// taxable value of 1000 and a tax of 180. That tax becomes 90 CGST plus 90 SGST within the state,
// or 180 IGST across states.
TEST(Gstr1Split, TotalIsReadAs18PercentInclusiveWithoutASalesLedger) {
    struct Case {
        std::string name;
        std::string pos;
        std::vector<VoucherEntry> entries;
        double txval, camt, samt, iamt;
    };
    // In the last two rows the entries already hold CGST 3 and IGST 5. Within the state the 3 is
    // replaced by 90 and the 5 survives; across states the 5 is replaced by 180 and the 3
    // survives.
    const std::vector<Case> cases = {
        {"intra, no entries", "27", {}, 1000.0, 90.0, 90.0, 0.0},
        {"inter, no entries", "29", {}, 1000.0, 0.0, 0.0, 180.0},
        // Only the party's leg carries "Sales": it is not a sales ledger.
        {"party named Sales", "27", {leg(50, "Dhanvek Sales Corp", 1180.0, true)}, 1000.0, 90.0, 90.0, 0.0},
        // The split replaces the heads of the supply type and keeps the others.
        {"intra keeps IGST", "27", {leg(8, "IGST", 5.0, false), leg(6, "CGST", 3.0, false)}, 1000.0, 90.0, 90.0, 5.0},
        {"inter keeps CGST", "29", {leg(6, "CGST", 3.0, false), leg(8, "IGST", 5.0, false)}, 1000.0, 3.0, 0.0, 180.0},
    };
    // Party 50 has no GSTIN, so each case lands in b2cs. If its leg counted as sales, the taxable
    // value would be 1180 and no split would happen.
    const std::vector<Ledger> ledgers{party_ledger(50, "Dhanvek Sales Corp", std::nullopt, "27")};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Voucher v = voucher("Sales", "S-1", "2026-10-14", 1180.0, c.entries, c.pos, 50);
        Gstr1Export r = GstEngine::build_gstr1(gst_company("27"), {v}, ledgers);
        ASSERT_EQ(r.b2cs.size(), 1u);
        const JsonValue& g = r.b2cs[0];
        EXPECT_EQ(num(g, "txval"), c.txval);
        EXPECT_EQ(num(g, "camt"), c.camt);
        EXPECT_EQ(num(g, "samt"), c.samt);
        EXPECT_EQ(num(g, "iamt"), c.iamt);
        // The turnover is the voucher total, so neither the split nor the surviving tax heads
        // change it.
        EXPECT_EQ(r.gt, 1180.0);
    }
}

TEST(Gstr1Split, RatesComeFromTheFirstLineOrFromTheTaxShare) {
    const std::vector<Ledger> ledgers{party_ledger(12, "Korvath Traders", "29ABCDE1234F1Z5", "29")};
    Voucher v = voucher("Sales", "S-1", "2026-10-14", 1125.0,
                        {leg(9, "Sales Account", 1000.0, false), leg(8, "IGST", 125.0, false)}, "29", 12);
    // The second line has another rate, 18, to show that later lines have no say in the rate of
    // the invoice.
    v.inventory = {line("Tea", "0902", 1.0, 1000.0, 12.5), line("Cup", "6912", 1.0, 0.0, 18.0)};

    // A registered buyer's invoice keeps the line rate as it is...
    Gstr1Export b2b = GstEngine::build_gstr1(gst_company("27"), {v}, ledgers);
    ASSERT_EQ(b2b.b2b.size(), 1u);
    EXPECT_EQ(b2b.b2b[0]["inv"][0]["itms"][0]["itm_det"]["rt"].get<double>(), 12.5);

    // ...a small supply is grouped under the whole rate, halves upward.
    Gstr1Export b2cs = GstEngine::build_gstr1(gst_company("27"), {v}, {});
    // Passing no ledgers leaves party 12 unresolved, so the same voucher has no buyer GSTIN and
    // moves from b2b to b2cs.
    ASSERT_EQ(b2cs.b2cs.size(), 1u);
    EXPECT_EQ(num(b2cs.b2cs[0], "rt"), 13.0);

    // Without lines the rate is the tax share of the taxable value; an
    // absent line rate counts as 18.
    v.inventory.clear();
    EXPECT_EQ(num(GstEngine::build_gstr1(gst_company("27"), {v}, {}).b2cs[0], "rt"), 13.0);  // 12.5 -> 13
    // The second entry is the IGST leg: 50 on a taxable 1000 is 5 percent.
    v.entries[1].amount = 50.0;
    EXPECT_EQ(num(GstEngine::build_gstr1(gst_company("27"), {v}, {}).b2cs[0], "rt"), 5.0);
    // A line without a rate still outranks the entries: their share is 5 percent, yet the result
    // is 18.
    v.inventory = {line("Tea", "0902", 1.0, 1000.0, std::nullopt)};
    EXPECT_EQ(num(GstEngine::build_gstr1(gst_company("27"), {v}, {}).b2cs[0], "rt"), 18.0);
}

// The order is the voucher's value if present, then the party's state code, then "07". The supply
// is INTRA when the result equals the company's state code as plain text, so two empty strings
// match as well.
TEST(Gstr1Split, PlaceOfSupplyComesFromVoucherThenPartyThenDelhi) {
    struct Case {
        std::string name;
        std::optional<std::string> voucher_pos;
        std::optional<int64_t> party;
        std::string company_state;
        std::string pos;
        std::string sply_ty;
    };
    // The company state changes from row to row so that the supply type exposes a wrong source. In
    // "present but empty" the company is 29, like the party: falling through to the party would
    // give INTRA instead of INTER.
    const Case cases[] = {
        {"voucher's own", "29", 12, "27", "29", "INTER"},
        {"present but empty", "", 12, "29", "", "INTER"},
        {"empty on both sides", "", 12, "", "", "INTRA"},
        {"party's state code", std::nullopt, 12, "29", "29", "INTRA"},
        {"party without state code", std::nullopt, 13, "07", "07", "INTRA"},
        {"no party", std::nullopt, std::nullopt, "27", "07", "INTER"},
        {"unknown party", std::nullopt, 99, "27", "07", "INTER"},
    };
    const std::vector<Ledger> ledgers{party_ledger(12, "Korvath Traders", std::nullopt, "29"),
                                      party_ledger(13, "Walk-in", std::nullopt, std::nullopt)};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Voucher v = voucher("Sales", "S-1", "2026-10-14", 1180.0, {leg(9, "Sales", 1000.0, false)}, c.voucher_pos,
                            c.party);
        Gstr1Export r = GstEngine::build_gstr1(gst_company(c.company_state), {v}, ledgers);
        ASSERT_EQ(r.b2cs.size(), 1u);
        EXPECT_EQ(r.b2cs[0]["pos"], c.pos);
        EXPECT_EQ(r.b2cs[0]["sply_ty"], c.sply_ty);
    }
}

TEST(Gstr1Dates, InvoiceDatesAndPeriod) {
    // Only a date that splits at its hyphens into exactly three parts is turned round. Two or four
    // parts, or no hyphen at all, come back unchanged.
    const std::pair<std::string, std::string> cases[] = {
        {"2026-10-14", "14-10-2026"}, {"20261014", "20261014"}, {"2026-10", "2026-10"},
        {"2026-10-14-1", "2026-10-14-1"}, {"--", "--"}, {"", ""},
    };
    for (const auto& [in, out] : cases) EXPECT_EQ(format_gst_date(in), out) << in;

    // Newest first: the period is that of the oldest invoice in the window,
    // and a date that does not split leaves it as it was.
    std::vector<Voucher> vs = {voucher("Sales", "S-3", "2026-12-01", 100.0), voucher("Sales", "S-2", "20261101", 100.0),
                               voucher("Sales", "S-1", "2026-09-30", 100.0),
                               voucher("Purchase", "P-1", "2026-08-01", 100.0)};
    // S-3 alone would give "122026", S-2 does not split, and S-1 settles it at "092026". The
    // purchase is older still but is not an invoice of this return.
    EXPECT_EQ(GstEngine::build_gstr1(gst_company(), vs, {}).fp, "092026");
    // The only sales date cannot be split, so the default period stands; the next case reaches it
    // by having no sales voucher.
    EXPECT_EQ(GstEngine::build_gstr1(gst_company(), {vs[1]}, {}).fp, "102026");
    EXPECT_EQ(GstEngine::build_gstr1(gst_company(), {vs[3]}, {}).fp, "102026");
}

// Rows are not merged by code: the first two share "1006" and stay apart. Tax is worked out from
// each line's amount and rate, since these vouchers have no entries and a zero total.
TEST(Gstr1Hsn, OneLinePerItemLineNumberedAcrossInvoices) {
    Voucher a = voucher("Sales", "S-2", "2026-10-14", 0.0, {}, "27");
    // The second line has nothing filled in, so it takes the defaults: code "1006", an empty
    // description and 18 percent, giving 9 + 9 on 100.
    a.inventory = {line("Basmati Rice", "1006", 2.345, 1000.0, 5.0), line(std::nullopt, std::nullopt, 1.0, 100.0, std::nullopt)};
    Voucher b = voucher("Sales", "S-1", "2026-10-13", 0.0, {}, "29");
    b.inventory = {line("Kettle", "8516", 3.0, 333.33, 18.0)};
    Gstr1Export r = GstEngine::build_gstr1(gst_company("27"), {a, b}, {});
    const JsonValue& d = r.hsn.at("data");
    ASSERT_EQ(d.size(), 3u);

    struct Row {
        int64_t num;
        std::string hsn, desc;
        double qty, txval, camt, samt, iamt, val;
    };
    // Place of supply decides the tax heads: the first voucher halves 5 percent of 1000 into 25
    // and 25, the second puts all its tax in IGST. Amounts are rounded to two decimals, but the
    // quantity 2.345 keeps its third.
    const Row rows[] = {
        {1, "1006", "Basmati Rice", 2.345, 1000.0, 25.0, 25.0, 0.0, 1050.0},
        {2, "1006", "", 1.0, 100.0, 9.0, 9.0, 0.0, 118.0},
        {3, "8516", "Kettle", 3.0, 333.33, 0.0, 0.0, 60.0, 393.33},  // 59.9994 of IGST
    };
    for (size_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        const JsonValue& h = d[i];
        EXPECT_EQ(h.at("num").get<int64_t>(), rows[i].num);
        // Reading the number as int64_t would also accept 1.0, so the stored type is checked
        // separately; it decides whether the file shows 1 or 1.0.
        EXPECT_TRUE(h.at("num").is_number_integer());
        EXPECT_EQ(h.at("hsn_sc"), rows[i].hsn);
        EXPECT_EQ(h.at("desc"), rows[i].desc);
        EXPECT_EQ(h.at("uqc"), "BOX");
        EXPECT_EQ(num(h, "qty"), rows[i].qty);
        EXPECT_EQ(num(h, "txval"), rows[i].txval);
        EXPECT_EQ(num(h, "camt"), rows[i].camt);
        EXPECT_EQ(num(h, "samt"), rows[i].samt);
        EXPECT_EQ(num(h, "iamt"), rows[i].iamt);
        EXPECT_EQ(num(h, "val"), rows[i].val);
        EXPECT_EQ(num(h, "csamt"), 0.0);
    }
}

// The last number is made from the count, not from the vouchers' own numbers: 12 invoices end at
// "INV-0012". Padding is to four digits and longer counts are not cut. Zero invoices still name
// "INV-0001", with both counts at 0.
TEST(Gstr1Docs, DocumentSummaryCountsTheSalesInvoices) {
    const std::pair<int, std::string> cases[] = {{0, "INV-0001"}, {1, "INV-0001"}, {12, "INV-0012"},
                                                 {9999, "INV-9999"}, {12345, "INV-12345"}};
    for (const auto& [n, to] : cases) {
        SCOPED_TRACE(n);
        // The vector is filled with copies of one voucher, so equal ids and numbers must still
        // count separately.
        std::vector<Voucher> vs(static_cast<size_t>(n), voucher("Sales", "S", "2026-10-14", 1.18));
        vs.push_back(voucher("Receipt", "R-1", "2026-10-14", 50.0));
        Gstr1Export r = GstEngine::build_gstr1(gst_company(), vs, {});
        const JsonValue& docs = r.doc_issue.at("doc_det").at(0).at("docs").at(0);
        EXPECT_EQ(docs.at("to"), to);
        EXPECT_EQ(docs.at("from"), "INV-0001");
        EXPECT_EQ(docs.at("totnum").get<int64_t>(), n);
        EXPECT_EQ(docs.at("net_issue").get<int64_t>(), n);
        EXPECT_EQ(docs.at("cancel").get<int64_t>(), 0);
        // The receipt's 50.0 stays out of the turnover. Adding 1.18 thousands of times gathers
        // floating-point error, so the expected value is rounded as well.
        EXPECT_EQ(r.gt, round2(1.18 * n));
    }
}

// b2b is sorted by buyer GSTIN, and b2cs by supply type, then place of supply, then rate. Invoices
// of one buyer are not sorted; they keep the order in which they came in.
TEST(Gstr1Order, ElementsComeInAscendingKeyOrderWhateverTheInputOrder) {
    const std::vector<Ledger> ledgers{party_ledger(12, "B", "33BBBBB1111B1Z1", "33"),
                                      party_ledger(13, "A", "09AAAAA1111A1Z1", "09")};
    std::vector<Voucher> vs = {
        voucher("Sales", "S-6", "2026-10-20", 118.0, {leg(12, "B", 118.0, true)}, "33", 12),
        voucher("Sales", "S-5", "2026-10-19", 118.0, {leg(13, "A", 118.0, true)}, "09", 13),
        voucher("Sales", "S-4", "2026-10-18", 118.0, {leg(12, "B", 118.0, true)}, "33", 12),
        voucher("Sales", "S-3", "2026-10-17", 112.0, {leg(9, "Sales", 100.0, false), leg(6, "CGST", 6.0, false),
                                                      leg(7, "SGST", 6.0, false)}, "27"),
        voucher("Sales", "S-2", "2026-10-16", 118.0, {}, "29"),
        voucher("Sales", "S-1", "2026-10-15", 118.0, {}, "27"),
    };
    Gstr1Export r = GstEngine::build_gstr1(gst_company("27"), vs, ledgers);
    ASSERT_EQ(r.b2b.size(), 2u);
    EXPECT_EQ(r.b2b[0]["ctin"], "09AAAAA1111A1Z1");
    EXPECT_EQ(r.b2b[1]["ctin"], "33BBBBB1111B1Z1");
    ASSERT_EQ(r.b2b[1]["inv"].size(), 2u);
    EXPECT_EQ(r.b2b[1]["inv"][0]["inum"], "S-6");  // invoices stay newest first
    EXPECT_EQ(r.b2b[1]["inv"][1]["inum"], "S-4");

    ASSERT_EQ(r.b2cs.size(), 3u);
    std::vector<std::string> keys;
    for (const auto& g : r.b2cs)
        keys.push_back(g["sply_ty"].get<std::string>() + "/" + g["pos"].get<std::string>() + "/" +
                       format_double(g["rt"].get<double>()));
    // S-3 has 6 + 6 of tax on 100, hence 12.0. S-1 and S-2 have no entries, so the split of their
    // totals gives 18.0.
    EXPECT_EQ(keys, (std::vector<std::string>{"INTER/29/18.0", "INTRA/27/12.0", "INTRA/27/18.0"}));

    // The same books in another order write the same bytes.
    std::vector<Voucher> shuffled = {vs[4], vs[1], vs[0], vs[5], vs[3], vs[2]};
    // The shuffle keeps S-6 ahead of S-4. They share a buyer, so swapping those two would change
    // the b2b rows and fail the comparison.
    Gstr1Export again = GstEngine::build_gstr1(gst_company("27"), shuffled, ledgers);
    EXPECT_EQ(again.b2b, r.b2b);
    EXPECT_EQ(again.b2cs, r.b2cs);
}

// Both vouchers have 18 of tax on 100.004, about 17.999 percent, which rounds to the whole rate 18
// and puts them under one key.
TEST(Gstr1Groups, SmallSuppliesOfOneKeyFormOneRowOfRoundedSums) {
    std::vector<Voucher> vs = {
        voucher("Sales", "S-2", "2026-10-14", 0.0,
                {leg(9, "Sales", 100.004, false), leg(6, "CGST", 9.0, false), leg(7, "SGST", 9.0, false)}, "27"),
        voucher("Sales", "S-1", "2026-10-13", 0.0,
                {leg(9, "Sales", 100.004, false), leg(6, "CGST", 9.0, false), leg(7, "SGST", 9.0, false)}, "27"),
    };
    Gstr1Export r = GstEngine::build_gstr1(gst_company("27"), vs, {});
    ASSERT_EQ(r.b2cs.size(), 1u);
    // Rounding each amount first would give 100.0 twice and a sum of 200.0.
    EXPECT_EQ(num(r.b2cs[0], "txval"), 200.01);  // 200.008 summed before rounding
    EXPECT_EQ(num(r.b2cs[0], "camt"), 18.0);
    EXPECT_EQ(num(r.b2cs[0], "samt"), 18.0);
}

}  // namespace
}  // namespace zelvora
