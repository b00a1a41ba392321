// The written forms of the returns, byte for byte, over hand-made records.
#include <gtest/gtest.h>

#include <limits>

#include "gst/gst_engine.h"

namespace zelvora {
namespace {

// Groups under their seeded names, one ledger of each kind a sale moves.
GstMasters record_masters() {
    // The GSTIN prefix, the state code and the state name agree on 27, so in these tests a sale
    // with place of supply "27" is within the state and one with "29" is across states.
    Company c;
    c.id = 1;
    c.name = "Zelvora Test Traders";
    c.state = "Maharashtra";
    c.state_code = "27";
    c.gstin = "27AAACZ1234A1Z9";
    auto group = [](int64_t id, std::string name) {
        AccountGroup g;
        g.id = id;
        g.company_id = 1;
        g.name = std::move(name);
        return g;
    };
    auto ledger = [](int64_t id, std::string name, int64_t group_id) {
        Ledger l;
        l.id = id;
        l.company_id = 1;
        l.name = std::move(name);
        l.group_id = group_id;
        return l;
    };
    // The third value of a ledger is the id of a group in the first list, so the two lists must
    // stay in step: ledger 9 is a sale because group 1 is Sales Accounts, and ledger 8 is tax
    // because group 2 is Duties & Taxes.
    return GstMasters::from(c, {group(1, "Sales Accounts"), group(2, "Duties & Taxes"), group(3, "Sundry Debtors")},
                            {ledger(9, "Counter Sales", 1), ledger(8, "IGST", 2), ledger(7, "Walk-in Buyer", 3)}, {},
                            {});
}

VoucherEntry leg(int64_t ledger_id, double amount, bool is_debit) {
    VoucherEntry e;
    e.ledger_id = ledger_id;
    e.amount = amount;
    e.is_debit = is_debit;
    return e;
}

// Nothing here checks that the entries balance or add up to the total, which lets a test pass a
// total no books would hold. The id and the party ledger 7 are fixed, so the caller's debit leg
// should name ledger 7 too.
Voucher sale(std::string number, std::string date, double total, std::vector<VoucherEntry> entries,
             std::optional<std::string> pos) {
    Voucher v;
    v.id = 1;
    v.company_id = 1;
    v.voucher_type = "Sales";
    v.voucher_number = std::move(number);
    v.date = std::move(date);
    v.total_amount = total;
    v.entries = std::move(entries);
    v.place_of_supply = std::move(pos);
    v.party_ledger_id = 7;
    return v;
}

TEST(Gstr1Json, EmptyReturnIndented) {
    // The period is month then year: "102026" is October 2026. With no vouchers the sections are
    // still written, as empty lists and 0.0.
    Gstr1Export r = GstEngine::build_gstr1(record_masters(), {}, {}, "102026");
    EXPECT_EQ(to_json_pretty(r), R"({
  "gstin": "27AAACZ1234A1Z9",
  "fp": "102026",
  "gt": 0.0,
  "cur_gt": 0.0,
  "b2b": [],
  "b2cl": [],
  "b2cs": [],
  "hsn": {
    "data": []
  },
  "doc_issue": {
    "doc_det": []
  }
})");
}

TEST(Gstr1Json, IndentedB2clInvoiceAndEscapedText) {
    // 18000.50 on 100000.00 is 18 % within the rounding of the halves.
    Voucher v = sale("S/\"7\"", "2026-11-03", 118000.5,
                     {leg(7, 118000.5, true), leg(9, 100000.0, false), leg(8, 18000.5, false)}, "29");
    // The buyer, ledger 7, has no GSTIN, and place of supply 29 differs from the company's 27, so
    // this large invoice goes to b2cl, with the tax in iamt.
    Gstr1Export r = GstEngine::build_gstr1(record_masters(), {v}, {}, "112026");
    const std::string pretty = to_json_pretty(r);
    // The fragment keeps its leading spaces and last line break, so it pins the nesting depth as
    // well as the values. The date turns from 2026-11-03 into 03-11-2026.
    const std::string expected_b2cl = R"(  "b2cl": [
    {
      "inv": [
        {
          "idt": "03-11-2026",
          "inum": "S/\"7\"",
          "itms": [
            {
              "itm_det": {
                "csamt": 0.0,
                "iamt": 18000.5,
                "rt": 18.0,
                "txval": 100000.0
              },
              "num": 1
            }
          ],
          "val": 118000.5
        }
      ],
      "pos": "29"
    }
  ],
)";
    EXPECT_NE(pretty.find(expected_b2cl), std::string::npos) << pretty;
    EXPECT_NE(pretty.find("\n  \"fp\": \"112026\",\n"), std::string::npos);
    EXPECT_NE(pretty.find(R"("doc_det": [
      {
        "doc_num": 1,
        "docs": [
          {
            "cancel": 0,
            "from": "S/\"7\"",)"), std::string::npos) << pretty;
    EXPECT_NE(pretty.back(), '\n');
    // Both forms carry the same value.
    EXPECT_EQ(JsonValue::parse(pretty), JsonValue::parse(to_json(r)));
}

TEST(Gstr1Json, AnInfiniteTotalDoesNotBreakTheWriter) {
    // The books refuse such a total; a record carrying one still writes.
    Voucher v = sale("S-1", "2026-11-03", std::numeric_limits<double>::infinity(), {}, "27");
    EXPECT_NO_THROW((void)to_json(GstEngine::build_gstr1(record_masters(), {v}, {}, "112026")));
}

TEST(Gstr3bJson, EmptySummary) {
    // The delimiter j is needed because the text itself holds a bracket followed by a quote, after
    // "(ITC", which would end a plain raw string early. The adjacent pieces join into one line
    // without spaces between the keys.
    EXPECT_EQ(dump_json(GstEngine::build_gstr3b(record_masters(), {})),
              R"j({"table_3_1":{"outward_taxable_supplies":{"cess":0.0,"cgst":0.0,"igst":0.0,"sgst":0.0,)j"
              R"j("total_taxable_value":0.0},"title":"Details of Outward Supplies and inward supplies liable )j"
              R"j(to reverse charge"},"table_4_itc":{"all_other_itc":{"cess":0.0,"cgst":0.0,"igst":0.0,"sgst":0.0},)j"
              R"j("ineligible_itc_table_4d":{"as_per_section_17_5":{"cess":0.0,"cgst":0.0,"igst":0.0,"sgst":0.0},)j"
              R"j("others":{"cess":0.0,"cgst":0.0,"igst":0.0,"sgst":0.0}},"net_itc_available":{"cess":0.0,)j"
              R"j("cgst":0.0,"igst":0.0,"sgst":0.0},"title":"Eligible and Ineligible Input Tax Credit (ITC)"}})j");
}

}  // namespace
}  // namespace zelvora
