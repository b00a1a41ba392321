// The one tax rule over a real books file, with hand-worked cases, and the
// agreement of GSTR-1 with GSTR-3B on a seeded random month.
#include <random>

#include "gst/gst_states.h"
#include "gst/supplies.h"
#include "gst_book_fixture.h"

namespace zelvora {
namespace {

using Supplies = GstBook;

// Reads the voucher back, so a test works on what the database holds and not on the values it
// passed in. The id must be one that post returned, since the result is dereferenced twice below.
Voucher stored(Database& db, int64_t id) {
    auto v = db.get_voucher_by_id(id);
    EXPECT_TRUE(v.ok() && *v);
    return **v;
}

// Reads the masters of company 1 as they stand at the call, so add ledgers and items before
// calling it.
GstMasters masters_of(Database& db) {
    auto m = GstMasters::read(db, 1);
    EXPECT_TRUE(m.ok()) << m.error();
    return *m;
}

TEST(TaxKind, OneClassifierForEveryLedgerName) {
    // The head must stand as a word of its own, in either case: a digit may follow it (CGST9) but
    // a letter may not (CGSTX). UTGST counts as Sgst, and a name with two different heads gets
    // None instead of the first one found.
    const std::pair<const char*, TaxKind> cases[] = {
        {"IGST", TaxKind::Igst},          {"Output CGST @9%", TaxKind::Cgst}, {"sgst payable", TaxKind::Sgst},
        {"UTGST", TaxKind::Sgst},         {"Compensation Cess", TaxKind::Cess}, {"CGST IGST", TaxKind::None},
        {"IGST/CGST", TaxKind::None},     {"TDS Payable", TaxKind::None},    {"GST", TaxKind::None},
        {"CGSTX", TaxKind::None},         {"CGST9", TaxKind::Cgst},
    };
    for (const auto& [name, kind] : cases) EXPECT_EQ(tax_kind(name), kind) << name;
}

TEST(GstStates, GstinNamesTheState) {
    // The code is the first two digits, given only when the whole GSTIN has fifteen characters and
    // the digits name a state. Spaces around it are ignored.
    EXPECT_EQ(gstin_state_code("27AAACZ1234A1Z9"), "27");
    EXPECT_EQ(gstin_state_code(" 29ABCDE1234F1Z5 "), "29");
    EXPECT_FALSE(gstin_state_code("27AAACZ1234A1Z"));  // fourteen characters
    EXPECT_FALSE(gstin_state_code("00AAACZ1234A1Z9"));  // no state 00
    EXPECT_EQ(gst_state_name("27"), "Maharashtra");
    // The arguments are the GSTIN, the state's name and its code. With both name and code empty
    // there is nothing to disagree with; otherwise one of the two differing from the GSTIN is
    // enough for a conflict.
    EXPECT_FALSE(gstin_state_conflict("27AAACZ1234A1Z9", "Maharashtra", "27"));
    EXPECT_FALSE(gstin_state_conflict("27AAACZ1234A1Z9", "", ""));
    EXPECT_FALSE(gstin_state_conflict("35AAACZ1234A1Z9", "Andaman & Nicobar Islands", "35"));
    EXPECT_TRUE(gstin_state_conflict("27AAACZ1234A1Z9", "Delhi", "07"));
    EXPECT_TRUE(gstin_state_conflict("27AAACZ1234A1Z9", "", "07"));
    EXPECT_TRUE(gstin_state_conflict("27AAACZ1234A1Z9", "Delhi", ""));
}

// The 5 % + 18 % invoice: one line per rate, each rate's tax rounded once
// and halved exactly; the grand total is taxable + tax.
TEST_F(Supplies, AnInvoiceOfTwoRatesHasOneItemPerRate) {
    // The GSTIN starts with 27, the company's own state, so the tax is split into CGST and SGST;
    // having a GSTIN at all puts the invoice in b2b.
    add_ledger("Ravel Stores", "Sundry Debtors", "27AABCR1234M1Z2", "27");
    add_item("Rice 5", "1006", 5.0, "Kg");
    add_item("Lamp 18", "8539", 18.0);
    // 1 234.50 at 5 % = 61.725 -> 61.73 (CGST 30.87 + SGST 30.86);
    // 2 000.00 at 18 % = 360.00 (180 + 180). Total 3 234.50 + 421.73.
    const int64_t id = post("Sales", "S-51", "2026-11-05", "Ravel Stores", std::nullopt, 3656.23,
                            {leg("Ravel Stores", 3656.23, true), leg("Sales Account (18% GST)", 3234.5, false),
                             leg("CGST", 210.87, false), leg("SGST", 210.86, false)},
                            {line("Rice 5", 24.69, 50.0), line("Lamp 18", 4.0, 500.0)});
    // The books hold a single CGST leg of 210.87 for both rates. The supplies must divide it so
    // that it adds up again: 30.87 + 180.00 = 210.87, and for SGST 30.86 + 180.00 = 210.86.
    const VoucherSupplies s = supplies_of(stored(*db_, id), masters_of(*db_));
    // ASSERT and not EXPECT, because the lines below index into the list and must not run when it
    // is shorter.
    ASSERT_EQ(s.rates.size(), 2u);
    EXPECT_EQ(s.rates[0].rate, 5.0);
    EXPECT_EQ(s.rates[0].taxable.to_string(), "1234.50");
    EXPECT_EQ(s.rates[0].cgst.to_string(), "30.87");
    EXPECT_EQ(s.rates[0].sgst.to_string(), "30.86");
    EXPECT_EQ(s.rates[1].rate, 18.0);
    EXPECT_EQ(s.rates[1].cgst.to_string(), "180.00");
    EXPECT_EQ(s.rates[1].sgst.to_string(), "180.00");
    EXPECT_TRUE(s.intra_state);
    EXPECT_EQ(s.place_of_supply, "27");
    ASSERT_EQ(s.items.size(), 2u);
    // The return needs the official unit code, so "Kg" becomes KGS, while the unit as typed is
    // kept beside it.
    EXPECT_EQ(s.items[0].uqc, "KGS");
    EXPECT_EQ(s.items[0].unit, "Kg");

    auto r = GstEngine::generate_gstr1(*db_, 1, std::string("112026"));
    ASSERT_TRUE(r.ok()) << r.error();
    ASSERT_EQ(r->b2b.size(), 1u);
    // Items are numbered from 1 in order of rising rate, and the unused heads are written as 0.0
    // instead of being dropped.
    EXPECT_EQ(dump_json(r->b2b[0]["inv"][0]["itms"]),
              R"([{"itm_det":{"camt":30.87,"csamt":0.0,"iamt":0.0,"rt":5.0,"samt":30.86,"txval":1234.5},"num":1},)"
              R"({"itm_det":{"camt":180.0,"csamt":0.0,"iamt":0.0,"rt":18.0,"samt":180.0,"txval":2000.0},"num":2}])");
    // HSN by code, unit and rate.
    EXPECT_EQ(dump_json(r->hsn["data"]),
              R"([{"camt":30.87,"csamt":0.0,"desc":"Rice 5","hsn_sc":"1006","iamt":0.0,"num":1,"qty":24.69,"rt":5.0,)"
              R"("samt":30.86,"txval":1234.5,"uqc":"KGS","val":1296.23},)"
              R"({"camt":180.0,"csamt":0.0,"desc":"Lamp 18","hsn_sc":"8539","iamt":0.0,"num":2,"qty":4.0,"rt":18.0,)"
              R"("samt":180.0,"txval":2000.0,"uqc":"NOS","val":2360.0}])");
}

// A sale credited to a sales ledger whose name lacks "Sales", under a group
// two levels below Sales Accounts, without tax: taxable 1000 at nil, not
// 889.83 with tax nobody charged.
TEST_F(Supplies, ASalesLedgerIsKnownByItsGroupNotItsName) {
    // The second argument is the parent, so the groups are added from the top down. To know the
    // ledger as a sale, the engine has to climb from Counter through Shop Income to Sales
    // Accounts.
    add_group("Shop Income", "Sales Accounts");
    add_group("Counter", "Shop Income");
    add_ledger("Counter Takings", "Counter", std::nullopt, std::nullopt);
    post("Sales", "S-61", "2026-11-06", "Cash", std::nullopt, 1000.0,
         {leg("Cash", 1000.0, true), leg("Counter Takings", 1000.0, false)});
    auto r1 = GstEngine::generate_gstr1(*db_, 1, std::string("112026"));
    ASSERT_TRUE(r1.ok());
    // Cash has no GSTIN and no state of its own here, so the sale lands in B2CS at the company's
    // state, 27. The rate is 0.0 because no tax leg was posted.
    EXPECT_EQ(dump_json(JsonValue(r1->b2cs)),
              R"([{"camt":0.0,"csamt":0.0,"iamt":0.0,"pos":"27","rt":0.0,"samt":0.0,"sply_ty":"INTRA",)"
              R"("txval":1000.0}])");
    auto r3 = GstEngine::generate_gstr3b(*db_, 1, std::string("112026"));
    ASSERT_TRUE(r3.ok());
    EXPECT_EQ(dump_json((*r3)["table_3_1"]["outward_taxable_supplies"]),
              R"({"cess":0.0,"cgst":0.0,"igst":0.0,"sgst":0.0,"total_taxable_value":1000.0})");
    // A ledger whose name says "Sales" but stands under Indirect Incomes is
    // no sale.
    add_ledger("Sales Commission", "Indirect Incomes", std::nullopt, std::nullopt);
    post("Sales", "S-62", "2026-11-07", "Cash", std::nullopt, 500.0,
         {leg("Cash", 500.0, true), leg("Sales Commission", 500.0, false)});
    auto again = GstEngine::generate_gstr3b(*db_, 1, std::string("112026"));
    // Still 1000.00 and not 1500.00: the voucher type "Sales" does not make the 500.00 a supply
    // when its credit goes to a ledger outside Sales Accounts.
    EXPECT_EQ((*again)["table_3_1"]["outward_taxable_supplies"]["total_taxable_value"].get<double>(), 1000.0);
}

// Place of supply: the voucher's, else the party's GSTIN, else the party's
// state, else the company's.
TEST_F(Supplies, PlaceOfSupplyFollowsTheGstinOverAStateLeftAtTheCompanys) {
    // The GSTIN says 29 and the state field 27. The GSTIN has to win, or a sale across states
    // would be reported as one within the state.
    add_ledger("Left At Home", "Sundry Debtors", "29AAACL1234L1Z1", "27");  // state never changed
    add_ledger("Kerala Buyer", "Sundry Debtors", std::nullopt, "32");
    add_ledger("No State", "Sundry Debtors", std::nullopt, std::nullopt);
    // One row for each step of the fallback. The last row gives an empty place of supply, which
    // must act like a missing one and fall through to the company's 27.
    struct Case {
        std::string party;
        std::optional<std::string> pos;
        std::string expected;
        bool intra;
    } cases[] = {
        {"Left At Home", std::nullopt, "29", false}, {"Left At Home", "33", "33", false},
        {"Kerala Buyer", std::nullopt, "32", false}, {"No State", std::nullopt, "27", true},
        {"No State", "", "27", true},
    };
    int n = 0;
    const GstMasters m = masters_of(*db_);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.party + " " + c.pos.value_or("-"));
        // The counter gives each voucher its own number, S-70 to S-74.
        const int64_t id = post("Sales", "S-7" + std::to_string(n++), "2026-11-08", c.party, c.pos, 1180.0,
                                {leg(c.party, 1180.0, true), leg("Sales Account (18% GST)", 1000.0, false),
                                 leg("IGST", 180.0, false)});
        const VoucherSupplies s = supplies_of(stored(*db_, id), masters_of(*db_));
        EXPECT_EQ(s.place_of_supply, c.expected);
        // The legs carry IGST in each case, also for "No State", which is expected to be intra.
        // The flag therefore follows the place of supply and not the tax ledgers that were used.
        EXPECT_EQ(s.intra_state, c.intra);
    }
}

// B2CS by the exact rate: 0.25 %, 1.5 %, 3 % and 7.5 % are rows of their own.
TEST_F(Supplies, SmallSuppliesAreGroupedByTheExactRate) {
    add_item("Rough Diamond", "7102", 0.25);
    add_item("Cut Diamond", "7103", 1.5);
    add_item("Gold Chain", "7113", 3.0);
    add_item("Job Work", "9988", 7.5);
    // 10000 at 0.25 % = 25.00; at 1.5 % = 150.00; at 3 % = 300.00; at 7.5 % = 750.00.
    const double tax = 25.0 + 150.0 + 300.0 + 750.0;
    // The legs hold just the sums, 612.50 of CGST and as much SGST, under a sales ledger whose
    // name says 18 %. The rates must come from the items on the lines, or the four rows below
    // could not be told apart.
    post("Sales", "S-81", "2026-11-09", "Cash", std::nullopt, 40000.0 + tax,
         {leg("Cash", 40000.0 + tax, true), leg("Sales Account (18% GST)", 40000.0, false),
          leg("CGST", tax / 2, false), leg("SGST", tax / 2, false)},
         {line("Rough Diamond", 1.0, 10000.0), line("Cut Diamond", 1.0, 10000.0), line("Gold Chain", 1.0, 10000.0),
          line("Job Work", 1.0, 10000.0)});
    auto r = GstEngine::generate_gstr1(*db_, 1, std::string("112026"));
    ASSERT_TRUE(r.ok());
    // Four rows, one for each rate. Rounding a rate to a whole number or to the nearest usual slab
    // would merge some of them or move them.
    ASSERT_EQ(r->b2cs.size(), 4u);
    // The rows are expected in order of rising rate. Comparing doubles with == works here because
    // these rates and halves are exact in binary.
    const double rates[] = {0.25, 1.5, 3.0, 7.5};
    const double halves[] = {12.5, 75.0, 150.0, 375.0};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(r->b2cs[i]["rt"].get<double>(), rates[i]);
        EXPECT_EQ(r->b2cs[i]["camt"].get<double>(), halves[i]);
        EXPECT_EQ(r->b2cs[i]["samt"].get<double>(), halves[i]);
        EXPECT_EQ(r->b2cs[i]["txval"].get<double>(), 10000.0);
    }
}

// No HSN made up: the line is left out of the HSN summary and listed to
// mend; a tax ledger naming two heads counts as neither, and is listed too.
TEST_F(Supplies, WhatTheReturnCannotCarryIsListedToMend) {
    // The missing second argument is the HSN code.
    add_item("Loose Item", std::nullopt, 18.0);
    add_ledger("CGST IGST", "Duties & Taxes", std::nullopt, std::nullopt);
    // The legs balance, 1000.00 + 90.00 + 90.00 = 1180.00, so the books accept the voucher; the
    // trouble shows up first in the return.
    post("Sales", "S-91", "2026-11-10", "Cash", std::nullopt, 1180.0,
         {leg("Cash", 1180.0, true), leg("Sales Account (18% GST)", 1000.0, false), leg("CGST", 90.0, false),
          leg("CGST IGST", 90.0, false)},
         {line("Loose Item", 1.0, 1000.0)});
    auto r = GstEngine::generate_gstr1(*db_, 1, std::string("112026"));
    ASSERT_TRUE(r.ok());
    // The single line has no code, so the summary is empty, although the sale itself still counts
    // in B2CS below.
    EXPECT_EQ(dump_json(r->hsn["data"]), "[]");
    // The order matters to the two checks that follow: the tax ledger is listed first, then the
    // item.
    ASSERT_EQ(r->to_fix.size(), 2u);
    EXPECT_NE(r->to_fix[0].find("CGST IGST"), std::string::npos) << r->to_fix[0];
    EXPECT_NE(r->to_fix[1].find("\"Loose Item\" has no HSN code"), std::string::npos) << r->to_fix[1];
    // Both returns leave the ambiguous ledger out alike.
    EXPECT_EQ(r->b2cs[0]["camt"].get<double>(), 90.0);
    // The 90.00 on "CGST IGST" is added to neither head, so camt stays at 90.00 and does not
    // become 180.00.
    EXPECT_EQ(r->b2cs[0]["iamt"].get<double>(), 0.0);
    auto r3 = GstEngine::generate_gstr3b(*db_, 1, std::string("112026"));
    EXPECT_EQ((*r3)["table_3_1"]["outward_taxable_supplies"]["cgst"].get<double>(), 90.0);
    EXPECT_EQ((*r3)["table_3_1"]["outward_taxable_supplies"]["igst"].get<double>(), 0.0);
}

// A month with a deleted (cancelled) invoice and a credit note: the document
// summary from the real numbers.
TEST_F(Supplies, DocumentSummaryCountsIssuedAndCancelledNumbers) {
    // Returns the voucher's id, so that the caller can delete it later. Each sale is 100.00 plus
    // 9.00 + 9.00 tax, paid in cash.
    auto sale = [&](const std::string& number, const std::string& date) {
        return post("Sales", number, date, "Cash", std::nullopt, 118.0,
                    {leg("Cash", 118.0, true), leg("Sales Account (18% GST)", 100.0, false), leg("CGST", 9.0, false),
                     leg("SGST", 9.0, false)});
    };
    // The numbers run from 9 to 11 so that ordering by text would show: "INV/10" sorts before
    // "INV/9" as text, yet the range below must start at INV/9 and end at INV/11.
    sale("INV/9", "2026-12-01");
    const int64_t cancelled = sale("INV/10", "2026-12-02");
    sale("INV/11", "2026-12-03");
    sale("INV/8", "2026-11-30");  // November's
    post("Credit Note", "CN/2", "2026-12-05", "Cash", std::nullopt, 118.0,
         {leg("Sales Account (18% GST)", 100.0, true), leg("CGST", 9.0, true), leg("SGST", 9.0, true),
          leg("Cash", 118.0, false)});
    // Deleting comes after INV/11 is posted, which leaves a gap inside the range. The number still
    // counts: 3 in total, 1 cancelled, 2 net.
    remove(cancelled);
    auto r = GstEngine::generate_gstr1(*db_, 1, std::string("122026"));
    ASSERT_TRUE(r.ok());
    // Sales invoices and credit notes are separate kinds of document, 1 and 5, each with its own
    // range. INV/8 is dated in November and must not widen December's range.
    EXPECT_EQ(dump_json(r->doc_issue),
              R"({"doc_det":[{"doc_num":1,"docs":[{"cancel":1,"from":"INV/9","net_issue":2,"num":1,"to":"INV/11",)"
              R"("totnum":3}]},{"doc_num":5,"docs":[{"cancel":0,"from":"CN/2","net_issue":1,"num":1,"to":"CN/2",)"
              R"("totnum":1}]}]})");
    // The two invoices left less the credit note, in B2CS: 200 - 100
    // taxable, 18 - 9 CGST.
    EXPECT_EQ(r->b2cs[0]["txval"].get<double>(), 100.0);
    // Cash has no GSTIN, so the credit note is taken off the B2CS row itself. A reader who
    // subtracted it again would count it twice.
    EXPECT_EQ(r->b2cs[0]["camt"].get<double>(), 9.0);

    auto periods = gst_periods(*db_, 1);
    ASSERT_TRUE(periods.ok());
    // Two months have vouchers at this point, and they come newest first.
    ASSERT_EQ(periods->size(), 2u);
    EXPECT_EQ((*periods)[0].fp, "122026");
    EXPECT_EQ((*periods)[1].fp, "112026");
    // Without a period, the newest month; December's return stays there to
    // be made once January's invoices exist.
    sale("INV/12", "2027-01-02");
    auto december = GstEngine::generate_gstr1(*db_, 1, std::string("122026"));
    // Comparing the written text covers each field of the return: the January sale must leave
    // December's figures and document range as they were.
    EXPECT_EQ(to_json(*december), to_json(*r));
    EXPECT_EQ(GstEngine::generate_gstr1(*db_, 1)->fp, "012027");
}

// Sums of a GSTR-1 net of notes, as a buyer of the file would add them.
struct Totals {
    Money taxable, tax;
};
// Walks the five sections that carry supplies and adds them with a sign: credit notes, "ntty" of
// "C", count as -1 and other notes as +1. The HSN summary is left out, since it repeats the same
// supplies.
Totals net_of_notes(const Gstr1Export& r) {
    Totals t;
    auto add = [&](const JsonValue& det, int sign) {
        t.taxable += Money::from_rupees(det["txval"].get<double>()) * sign;
        // An item need not carry each head; a B2CL item, for one, has iamt and csamt but no camt
        // or samt. The taxable value is read without such a check and must be there.
        for (const char* k : {"iamt", "camt", "samt", "csamt"})
            if (det.contains(k)) t.tax += Money::from_rupees(det[k].get<double>()) * sign;
    };
    for (const auto& g : r.b2b)
        for (const auto& inv : g["inv"])
            for (const auto& it : inv["itms"]) add(it["itm_det"], 1);
    for (const auto& el : r.b2cl)
        for (const auto& inv : el["inv"])
            for (const auto& it : inv["itms"]) add(it["itm_det"], 1);
    // B2CS rows hold their amounts directly, without an itm_det, and are already net of notes,
    // hence the plain sign of 1.
    for (const auto& el : r.b2cs) add(el, 1);
    // Notes to registered buyers are nested under the buyer, in "nt"; the cdnur notes below stand
    // directly in the list.
    for (const auto& g : r.cdnr)
        for (const auto& nt : g["nt"])
            for (const auto& it : nt["itms"]) add(it["itm_det"], nt["ntty"] == "C" ? -1 : 1);
    for (const auto& nt : r.cdnur)
        for (const auto& it : nt["itms"]) add(it["itm_det"], nt["ntty"] == "C" ? -1 : 1);
    return t;
}

// A seeded random month: several rates, buyers within and across states,
// registered and not, credit and debit notes, a deleted invoice. GSTR-1 net
// of its notes equals GSTR-3B's outward supplies to the paisa, and the HSN
// summary adds up to the same.
TEST_F(Supplies, Gstr1AgreesWithGstr3bOnARandomMonth) {
    // No state is given, so the place of supply must come from the GSTIN.
    add_ledger("Ravel Stores", "Sundry Debtors", "27AABCR1234M1Z2", std::nullopt);
    add_ledger("Walk In Pune", "Sundry Debtors", std::nullopt, "27");
    add_ledger("Big Buyer Kerala", "Sundry Debtors", std::nullopt, "32");
    const std::pair<const char*, double> items[] = {{"I0", 0.25}, {"I5", 5.0}, {"I12", 12.0}, {"I18", 18.0},
                                                    {"I28", 28.0}, {"I3", 3.0}};
    // Builds a separate code for each item, such as 99I00 for I0, so that no line drops out of the
    // HSN summary; the totals at the end rely on that.
    for (const auto& [name, rate] : items) add_item(name, std::string("99") + name + "0", rate);
    const char* parties[] = {"Korvath Traders", "Ravel Stores", "Walk In Pune", "Big Buyer Kerala", "Cash"};
    // The standard fixes the output of mt19937 for a seed, so each run posts the same vouchers.
    std::mt19937 rng(20261);
    // Gives 0 to n - 1, and n must be positive. The remainder is used because the standard's
    // distributions may give different numbers from one library to another.
    auto pick = [&](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };
    const GstMasters m = masters_of(*db_);
    std::vector<int64_t> posted;
    for (int n = 0; n < 60; ++n) {
        const std::string party = parties[pick(5)];
        // The pointer is used with m, which is read once before the loop; the ledgers are added
        // above it for that reason.
        const Ledger* p = m.ledger(ledger_.at(party));
        // An empty voucher has no place of supply of its own, which matches the nullopt passed to
        // post below, so the test and the engine start from the same facts.
        const std::string pos = place_of_supply(Voucher{}, p, m.company);
        const bool intra = pos == "27";
        std::vector<InventoryEntry> lines;
        std::map<double, Money> by_rate;
        // One to three lines. The same item can come up twice, which is why the values are summed
        // by rate before the tax is worked out.
        for (int k = 0, count = 1 + pick(3); k < count; ++k) {
            const auto& [name, rate] = items[pick(6)];
            const double qty = 1 + pick(40);
            const double price = (1 + pick(900000)) / 100.0;
            InventoryEntry l = line(name, qty, price);
            // The line is rounded to the paisa before it is summed. Summing the raw products and
            // rounding later could differ from the stored amounts by a paisa.
            l.amount = Money::from_rupees(qty * price).rupees();
            by_rate[rate] += Money::from_rupees(l.amount);
            lines.push_back(l);
        }
        // The page's rule: each rate's tax rounded once, then halved.
        Money taxable, cgst, sgst, igst;
        // An odd paisa goes to the first half: 61.73 gives 30.87 CGST and 30.86 SGST. Across
        // states the tax is kept whole as IGST.
        for (const auto& [rate, value] : by_rate) {
            taxable += value;
            const Money tax = value.percent(rate);
            if (intra) {
                cgst += tax.halves().first;
                sgst += tax.halves().second;
            } else {
                igst += tax;
            }
        }
        const Money total = taxable + cgst + sgst + igst;
        // Out of ten values, 0 makes a credit note, 1 a debit note and the other eight a sale.
        const int kind = pick(10);
        const bool credit = kind == 0, debit = kind == 1;
        const std::string type = credit ? "Credit Note" : debit ? "Debit Note" : "Sales";
        // A debit note puts the party on the debit side as a sale does; a credit note turns each
        // leg round.
        const bool party_debit = !credit;
        std::vector<VoucherEntry> legs = {leg(party, total.rupees(), party_debit),
                                          leg("Sales Account (18% GST)", taxable.rupees(), !party_debit)};
        // A small value at a low rate can round to no tax, as 1.00 at 0.25 % does, and then the
        // leg is left out.
        if (!cgst.is_zero()) legs.push_back(leg("CGST", cgst.rupees(), !party_debit));
        if (!sgst.is_zero()) legs.push_back(leg("SGST", sgst.rupees(), !party_debit));
        if (!igst.is_zero()) legs.push_back(leg("IGST", igst.rupees(), !party_debit));
        // Days 10 to 27 have two digits and exist in February, so the date needs no padding and
        // stays in the month asked for below.
        const std::string day = std::to_string(10 + pick(18));
        posted.push_back(post(type, "R-" + std::to_string(n), "2027-02-" + day, party, std::nullopt, total.rupees(),
                              legs, lines));
    }
    // The check on the cancelled count further down expects this one in the first document row.
    // Another seed, or one more call to pick, changes what each voucher is and may break that
    // check.
    remove(posted[7]);

    auto r1 = GstEngine::generate_gstr1(*db_, 1, std::string("022027"));
    ASSERT_TRUE(r1.ok()) << r1.error();
    auto r3 = GstEngine::generate_gstr3b(*db_, 1, std::string("022027"));
    ASSERT_TRUE(r3.ok()) << r3.error();
    const JsonValue& out = (*r3)["table_3_1"]["outward_taxable_supplies"];
    const Totals t = net_of_notes(*r1);
    // Both sides are turned back into Money before comparing, so the test asks for equal amounts
    // and not for equal sums of doubles.
    EXPECT_EQ(t.taxable, Money::from_rupees(out["total_taxable_value"].get<double>()));
    Money tax3b;
    for (const char* k : {"igst", "cgst", "sgst", "cess"}) tax3b += Money::from_rupees(out[k].get<double>());
    EXPECT_EQ(t.tax, tax3b);
    // Guards against a hollow pass, since two returns that both came out at zero would agree as
    // well.
    EXPECT_FALSE(t.taxable.is_zero());

    Money hsn_taxable, hsn_tax;
    for (const auto& h : r1->hsn["data"]) {
        hsn_taxable += Money::from_rupees(h["txval"].get<double>());
        for (const char* k : {"iamt", "camt", "samt", "csamt"}) hsn_tax += Money::from_rupees(h[k].get<double>());
    }
    // The HSN rows are added without a sign, so they match only if the summary has already taken
    // the credit notes off.
    EXPECT_EQ(hsn_taxable, t.taxable);
    EXPECT_EQ(hsn_tax, t.tax);
    EXPECT_EQ(r1->doc_issue["doc_det"][0]["docs"][0]["cancel"].get<int64_t>(), 1);
    // Each item has a code and each tax ledger names one head, so nothing should be left to mend.
    EXPECT_TRUE(r1->to_fix.empty());
}

}  // namespace
}  // namespace zelvora
