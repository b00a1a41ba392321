// GSTR-3B sums over hand-made records.
#include <gtest/gtest.h>

#include "gst/gst_engine.h"
#include "gst_fixtures.h"

namespace zelvora {
namespace {

using testing::leg;
using testing::voucher;

// Builds small vouchers by hand, passes them to GstEngine::build_gstr3b and compares numbers in
// the returned JSON with sums worked out by hand. The tests read those numbers through at, which
// walks the keys from the root one level at a time and reads the last value as a double, so a path
// has to end at a number. They cover the narrations that block purchase credit, notes netted
// against sales and purchases, voucher types that add nothing, and blocked credit meeting a debit
// note.
double at(const JsonValue& r, std::initializer_list<const char*> path) {
    const JsonValue* v = &r;
    for (const char* k : path) v = &v->at(k);
    return v->get<double>();
}

// Only the narration changes between rows, so the same 180.0 of IGST must land wholly on one side:
// under as_per_section_17_5 when blocked, otherwise in both all_other_itc and net_itc_available.
TEST(Gstr3bItc, NarrationDecidesWhetherPurchaseCreditIsBlocked) {
    // The phrase may stand anywhere in the text and in either case, but its spacing and
    // punctuation must be exact: a hyphen, a doubled space or "17 (5)" does not block. A missing
    // narration counts as not blocked.
    const std::pair<std::optional<std::string>, bool> cases[] = {
        {"Car for director u/s 17(5)", true},
        {"blocked itc", true},
        {"Staff lunch - BLOCKED ITC", true},
        {"Blocked ITC on gifts", true},
        {"blocked-itc", false},
        {"blocked  itc", false},
        {"17 (5)", false},
        {"Raw material", false},
        {std::nullopt, false},
    };
    for (const auto& [narration, blocked] : cases) {
        SCOPED_TRACE(narration.value_or("<none>"));
        // The true legs, 1000.0 and 180.0, balance the false party leg of 1180.0.
        Voucher p = voucher("Purchase", "P-1", "2026-10-01", 1180.0,
                            {leg(10, "Purchase Account (18% GST)", 1000.0, true), leg(8, "IGST", 180.0, true),
                             leg(13, "Torvane India Limited", 1180.0, false)},
                            std::nullopt, 13);
        p.narration = narration;
        JsonValue r = GstEngine::build_gstr3b({p});
        EXPECT_EQ(at(r, {"table_4_itc", "ineligible_itc_table_4d", "as_per_section_17_5", "igst"}), blocked ? 180.0 : 0.0);
        EXPECT_EQ(at(r, {"table_4_itc", "all_other_itc", "igst"}), blocked ? 0.0 : 180.0);
        EXPECT_EQ(at(r, {"table_4_itc", "net_itc_available", "igst"}), blocked ? 0.0 : 180.0);
        // A purchase never adds to outward value.
        EXPECT_EQ(at(r, {"table_3_1", "outward_taxable_supplies", "total_taxable_value"}), 0.0);
    }
}

TEST(Gstr3bNotes, NotesLowerTheFinalSumsWhateverTheirDateAndNeverBelowZero) {
    auto sale = [](const char* date, double value, double tax) {
        return voucher("Sales", "S", date, value + tax,
                       {leg(2, "Cash", value + tax, true), leg(9, "Sales Account (18% GST)", value, false),
                        leg(8, "IGST", tax, false)},
                       std::nullopt, 2);
    };
    // The value and tax legs carry the opposite flag to those of a sale, while the amounts stay
    // positive.
    auto credit_note = [](const char* date, double value, double tax) {
        return voucher("Credit Note", "CN", date, value + tax,
                       {leg(9, "Sales Account (18% GST)", value, true), leg(8, "IGST", tax, true),
                        leg(12, "Korvath Sales Agency", value + tax, false)},
                       std::nullopt, 12);
    };
    // There is no value leg and the voucher total is 0.0, so the expected credit can come only
    // from the tax legs. CGST and SGST get the same amount, which lets one expected number serve
    // both.
    auto purchase = [](const char* date, double tax) {
        return voucher("Purchase", "P", date, 0.0, {leg(6, "CGST", tax, true), leg(7, "SGST", tax, true)});
    };
    auto debit_note = [](const char* date, double tax) {
        return voucher("Debit Note", "DN", date, 0.0, {leg(6, "CGST", tax, false), leg(7, "SGST", tax, false)});
    };
    struct Case {
        std::string name;
        std::vector<Voucher> newest_first;
        double taxable, igst, itc_cgst;
    };
    // The first two rows swap the dates and must agree: 1000 - 100 = 900 and 180 - 18 = 162. In
    // the last row 100 + 100 - 150 leaves 50, whereas flooring at zero after each voucher would
    // give 100 - 150 = 0, then 100.
    const std::vector<Case> cases = {
        {"note after its invoice", {credit_note("2026-10-20", 100.0, 18.0), sale("2026-10-05", 1000.0, 180.0)}, 900.0, 162.0, 0.0},
        {"note before its invoice", {sale("2026-10-20", 1000.0, 180.0), credit_note("2026-10-05", 100.0, 18.0)}, 900.0, 162.0, 0.0},
        {"note larger than sales", {credit_note("2026-10-20", 5000.0, 900.0), sale("2026-10-05", 1000.0, 180.0)}, 0.0, 0.0, 0.0},
        {"debit note after purchase", {debit_note("2026-10-20", 45.0), purchase("2026-10-05", 450.0)}, 0.0, 0.0, 405.0},
        {"debit note beyond credit", {debit_note("2026-10-20", 900.0), purchase("2026-10-05", 450.0)}, 0.0, 0.0, 0.0},
        // A note is weighed against all the window's credit, not only
        // against the credit met before it in newest-first order.
        {"excess then purchases", {purchase("2026-10-25", 100.0), debit_note("2026-10-20", 150.0), purchase("2026-10-05", 100.0)}, 0.0, 0.0, 50.0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        JsonValue r = GstEngine::build_gstr3b(c.newest_first);
        EXPECT_EQ(at(r, {"table_3_1", "outward_taxable_supplies", "total_taxable_value"}), c.taxable);
        EXPECT_EQ(at(r, {"table_3_1", "outward_taxable_supplies", "igst"}), c.igst);
        EXPECT_EQ(at(r, {"table_4_itc", "all_other_itc", "cgst"}), c.itc_cgst);
        EXPECT_EQ(at(r, {"table_4_itc", "all_other_itc", "sgst"}), c.itc_cgst);
        EXPECT_EQ(at(r, {"table_4_itc", "net_itc_available", "cgst"}), c.itc_cgst);
    }
}

TEST(Gstr3bTypes, OnlySalesPurchasesAndNotesCount) {
    // The lower-case "sales" shows that the type is matched with its case, and the two other kinds
    // of note show that ending in "Note" is not enough.
    const char* others[] = {"Receipt", "Payment", "Journal", "Contra", "Sales Order", "Purchase Order",
                            "Delivery Note", "Receipt Note", "sales"};
    // Comparing the whole dump with that of an empty list catches a change in any field, not just
    // in the sums read elsewhere.
    const std::string empty = dump_json(GstEngine::build_gstr3b({}));
    for (const char* type : others) {
        SCOPED_TRACE(type);
        // These are the value and tax legs of a sale, so only the type can keep them out.
        Voucher v = voucher(type, "X-1", "2026-10-01", 1180.0,
                            {leg(9, "Sales Account (18% GST)", 1000.0, false), leg(8, "IGST", 180.0, false)});
        EXPECT_EQ(dump_json(GstEngine::build_gstr3b({v})), empty);
    }
}

TEST(Gstr3bBlocked, BlockedCreditIsNeitherLoweredByNotesNorTakenFromNetCredit) {
    Voucher blocked = voucher("Purchase", "P-2", "2026-10-02", 0.0, {leg(8, "IGST", 180.0, true)});
    blocked.narration = "Motor car, section 17(5)";
    Voucher eligible = voucher("Purchase", "P-1", "2026-10-01", 0.0, {leg(8, "IGST", 50.0, true)});
    Voucher note = voucher("Debit Note", "DN-1", "2026-10-03", 0.0, {leg(8, "IGST", 100.0, false)});
    // The note of 100.0 exceeds the eligible 50.0. The remaining 50.0 is dropped and does not
    // reduce the blocked 180.0.
    JsonValue r = GstEngine::build_gstr3b({note, blocked, eligible});
    EXPECT_EQ(at(r, {"table_4_itc", "ineligible_itc_table_4d", "as_per_section_17_5", "igst"}), 180.0);
    EXPECT_EQ(at(r, {"table_4_itc", "all_other_itc", "igst"}), 0.0);
    EXPECT_EQ(at(r, {"table_4_itc", "net_itc_available", "igst"}), 0.0);
    EXPECT_EQ(at(r, {"table_4_itc", "ineligible_itc_table_4d", "others", "igst"}), 0.0);
}

}  // namespace
}  // namespace zelvora
