// The written forms of the returns, byte for byte.
#include <gtest/gtest.h>

#include "gst/gst_engine.h"
#include "gst_fixtures.h"

namespace zelvora {
namespace {

using testing::gst_company;
using testing::leg;
using testing::voucher;

// Pins the key order as well as the values: the top level keeps its own fixed order, while the
// keys of nested objects come alphabetically, as in cancel, from, net_issue.
TEST(Gstr1Json, EmptyReturnCompact) {
    // Non-sales vouchers alone leave the return empty.
    std::vector<Voucher> vs = {voucher("Purchase", "P-1", "2026-09-01", 1180.0, {leg(8, "IGST", 180.0, true)}),
                               voucher("Receipt", "R-1", "2026-09-02", 500.0)};
    // With no sales invoice the period falls back to "102026"; the purchase dated 2026-09-01 must
    // not turn it into "092026".
    Gstr1Export r = GstEngine::build_gstr1(gst_company(), vs, {});
    EXPECT_EQ(to_json(r),
              R"({"gstin":"27AAACZ1234A1Z9","fp":"102026","gt":0.0,"cur_gt":0.0,"b2b":[],"b2cl":[],"b2cs":[],)"
              R"("hsn":{"data":[]},"doc_issue":{"doc_det":[{"doc_num":1,"docs":[{"cancel":0,"from":"INV-0001",)"
              R"("net_issue":0,"num":1,"to":"INV-0001","totnum":0}]}]}})");
}

TEST(Gstr1Json, EmptyReturnIndented) {
    Gstr1Export r = GstEngine::build_gstr1(gst_company(), {}, {});
    // Empty arrays stay on one line as [], and each level adds two spaces.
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
    "doc_det": [
      {
        "doc_num": 1,
        "docs": [
          {
            "cancel": 0,
            "from": "INV-0001",
            "net_issue": 0,
            "num": 1,
            "to": "INV-0001",
            "totnum": 0
          }
        ]
      }
    ]
  }
})");
}

TEST(Gstr1Json, IndentedB2clInvoiceAndEscapedText) {
    // Place of supply 29 against company state 27, no party and a total above 100000 send this
    // invoice to b2cl. The tax share is 18000.5 / 100000, or 18.0005 percent, which is written as
    // 18.0.
    Voucher v = voucher("Sales", "S/\"7\"", "2026-11-03", 118000.5, {leg(9, "Sales", 100000.0, false),
                                                                   leg(8, "IGST", 18000.5, false)}, "29");
    Gstr1Export r = GstEngine::build_gstr1(gst_company(), {v}, {});
    const std::string pretty = to_json_pretty(r);
    // Backslashes in a raw string are literal, so this expects the quotes in the number to be
    // escaped and the slash to be left alone.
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
    // The search text includes the leading spaces and the closing comma, so a change of nesting
    // depth or of neighbouring layout fails here too.
    EXPECT_NE(pretty.find(expected_b2cl), std::string::npos) << pretty;
    EXPECT_NE(pretty.find("\n  \"fp\": \"112026\",\n"), std::string::npos);
    EXPECT_NE(pretty.back(), '\n');
    // Both forms carry the same value.
    EXPECT_EQ(JsonValue::parse(pretty), JsonValue::parse(to_json(r)));
}

TEST(Gstr1Json, NumbersThatAreNotFiniteAreWrittenAsNull) {
    // JSON has no way to write infinity. Place of supply 27 equals the company's state, which
    // keeps the huge total out of b2cl.
    Voucher v = voucher("Sales", "S-1", "2026-11-03", std::numeric_limits<double>::infinity(), {}, "27");
    const std::string s = to_json(GstEngine::build_gstr1(gst_company(), {v}, {}));
    EXPECT_NE(s.find(R"("gt":null,"cur_gt":null)"), std::string::npos) << s;
}

TEST(Gstr3bJson, EmptySummary) {
    // The raw strings need the delimiter j because the title ends in (ITC) followed by a quote,
    // which would close a plain raw string early.
    EXPECT_EQ(dump_json(GstEngine::build_gstr3b({})),
              R"j({"table_3_1":{"outward_taxable_supplies":{"cess":0.0,"cgst":0.0,"igst":0.0,"sgst":0.0,)j"
              R"j("total_taxable_value":0.0},"title":"Details of Outward Supplies and inward supplies liable )j"
              R"j(to reverse charge"},"table_4_itc":{"all_other_itc":{"cess":0.0,"cgst":0.0,"igst":0.0,"sgst":0.0},)j"
              R"j("ineligible_itc_table_4d":{"as_per_section_17_5":{"cess":0.0,"cgst":0.0,"igst":0.0,"sgst":0.0},)j"
              R"j("others":{"cess":0.0,"cgst":0.0,"igst":0.0,"sgst":0.0}},"net_itc_available":{"cess":0.0,)j"
              R"j("cgst":0.0,"igst":0.0,"sgst":0.0},"title":"Eligible and Ineligible Input Tax Credit (ITC)"}})j");
}

}  // namespace
}  // namespace zelvora
