// The e-way bill: query parameters, the state-code and tax rules of the
// builder, and the route over a real books file.
#include <gtest/gtest.h>

#include "models/json.h"
#include "server/eway_bill.h"
#include <sqlite3.h>

#include "db/database.h"
#include "server_fixture.h"

namespace zelvora {
namespace {

using testing::BooksServerTest;

// Checks the e-way bill from its parts up to the whole route: first the transport details read
// from the query and the rewriting of dates, then bills made from sales in a books file. The route
// tests post a sale with sale_json and post_sale, change the books by direct SQL where a case
// needs it, and ask for the bill by the voucher's id. The last tests cover the rule under the tax
// split, that a party's state comes from its GSTIN.
TEST(EwayTransport, QueryTable) {
    // Nothing is made up: what the query does not give stays empty, and
    // the distance unknown.
    struct Case {
        const char* target;
        // The voucher falls back to 1 when the query gives no usable id: 99999999999999999999 does
        // not fit in 64 bits and gives 1. A number that fits is kept even when negative, as -3
        // shows.
        int64_t id;
        // Texts are decoded first and trimmed afterwards: "MH12+AB%201" becomes "MH12 AB 1", while
        // "%20" becomes a blank and then nothing.
        const char* vehicle;
        const char* transporter_name;
        const char* transporter_id;
        const char* doc_no;
        // Unknown is not the same as zero: "0" gives 0, while "12km" and "-5" give no distance at
        // all.
        std::optional<int64_t> distance;
    } cases[] = {
        {"/api/gst/eway-bill", 1, "", "", "", "", std::nullopt},
        {"/api/gst/eway-bill?id=12", 12, "", "", "", "", std::nullopt},
        {"/api/gst/eway-bill?id=12&vehicle_no=%20", 12, "", "", "", "", std::nullopt},
        {"/api/gst/eway-bill?vehicle_no=MH12+AB%201", 1, "MH12 AB 1", "", "", "", std::nullopt},
        {"/api/gst/eway-bill?transporter_id=T9&id=5", 1, "", "", "T9", "", std::nullopt},
        {"/api/gst/eway-bill?transporter_id=7&id=5", 7, "", "", "7", "", std::nullopt},
        {"/api/gst/eway-bill?id=99999999999999999999", 1, "", "", "", "", std::nullopt},
        {"/api/gst/eway-bill?id=-3&trans_distance=-5", -3, "", "", "", "", std::nullopt},
        {"/api/gst/eway-bill?trans_distance=12km", 1, "", "", "", "", std::nullopt},
        {"/api/gst/eway-bill?trans_distance=0", 1, "", "", "", "", 0},
        {"/api/gst/eway-bill?trans_distance=120", 1, "", "", "", "", 120},
        {"/api/gst/eway-bill?trans_doc_no=a%zzb&transporter_name=%E0%A4%A8", 1, "", "\xE0\xA4\xA8", "", "a%b",
         std::nullopt},
        {"/api/gst/eway-bill?trans_doc_no=%&transporter_name=+", 1, "", "", "", "%", std::nullopt},
        {"/api/gst/eway-bill?vehicle_no=%FF", 1, "\xEF\xBF\xBD", "", "", "", std::nullopt},
        // No-break and ideographic spaces are blanks as well.
        {"/api/gst/eway-bill?vehicle_no=%C2%A0&transporter_name=%E3%80%80+", 1, "", "", "", "", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.target);
        const EwayTransport t = eway_transport_from_target(c.target);
        EXPECT_EQ(t.voucher_id, c.id);
        EXPECT_EQ(t.vehicle_no, c.vehicle);
        EXPECT_EQ(t.transporter_name, c.transporter_name);
        EXPECT_EQ(t.transporter_id, c.transporter_id);
        EXPECT_EQ(t.trans_doc_no, c.doc_no);
        EXPECT_EQ(t.distance, c.distance);
    }
}

// Only a text of exactly the form YYYY-MM-DD is turned round; anything else comes back unchanged.
// "2026-04-1x" has the right length but a letter in the day, and "2026-04-15T10" starts well but
// is too long.
TEST(EwayBill, DocDateTable) {
    struct Case {
        const char* stored;
        const char* written;
    } cases[] = {
        {"2026-04-15", "15/04/2026"}, {"2026-4-15", "2026-4-15"}, {"", ""},
        {"15-04-2026", "15-04-2026"}, {"2026-04-1x", "2026-04-1x"}, {"2026-04-15T10", "2026-04-15T10"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored);
        EXPECT_EQ(eway_doc_date(c.stored), c.written);
    }
}

// The sample books: company 1 (Delhi 07, PIN 110006), debtor 12 "Dhanvek
// Stores Delhi" (GSTIN 07..., an address, no PIN), sales ledger 9, CGST 6,
// SGST 7, IGST 8, item 1 "Basmati Rice Premium 10kg" (Box, HSN 1006, 18 %).
std::string sale_json(int64_t party, const std::string& legs, bool with_items = true) {
    // Shared by all tests of one run, so each sale gets a number of its own: INV-7, then INV-8.
    // Which number a test gets depends on the sales made before it, so no test may write it down
    // as a fixed value.
    static int number = 7;
    // The party is debited 1180 against 1000 of sales, so the legs passed in must add up to 180 of
    // tax or the voucher does not balance. They are JSON objects joined by commas, without
    // brackets. Without items the inventory key is left out altogether, not sent as an empty list.
    return R"({"voucher_type":"Sales","voucher_number":"INV-)" + std::to_string(number++) +
           R"(","date":"2026-05-02","party_ledger_id":)" +
           std::to_string(party) + R"(,"total_amount":1180.0,"entries":[{"ledger_id":)" + std::to_string(party) +
           R"(,"amount":1180.0,"is_debit":true},{"ledger_id":9,"amount":1000.0,"is_debit":false},)" + legs + "]" +
           (with_items ? R"(,"inventory":[{"stock_item_id":1,"quantity":2,"rate":500,"amount":1000}])" : "") + "}";
}
// Tax within the state, in two equal halves: 9 % of 1000 is 90 each, together the 180 that
// sale_json needs.
const char* kHalves = R"({"ledger_id":6,"amount":90.0,"is_debit":false},{"ledger_id":7,"amount":90.0,"is_debit":false})";

void exec(Database& db, const std::string& sql) {
    // Goes past the checks of the routes, so a test can bring the books into a state the API would
    // refuse. One call may hold several statements divided by semicolons. The ASSERT leaves only
    // the lambda, and the calling test goes on.
    db.with_connection([&](sqlite3* conn) { ASSERT_EQ(sqlite3_exec(conn, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK); });
}

int64_t post_sale(testing::RunningServer& server, const std::string& body) {
    auto posted = server.post("/api/vouchers", body);
    // EXPECT and not ASSERT, since ASSERT can only be used in a function that returns nothing.
    EXPECT_EQ(posted.status, 200u) << posted.body;
    return json_of(posted)["id"].get<int64_t>();
}

// What the books lack is listed, and nothing is filled in for it.
TEST_F(BooksServerTest, EwayBillRefusesWhatTheBooksLackWithTheListToFillIn) {
    // The sample company has its PIN code, the debtor has none, and the query below gives no
    // distance: exactly two things are missing.
    const int64_t id = post_sale(server(), sale_json(12, kHalves));
    auto reply = server().get("/api/gst/eway-bill?id=" + std::to_string(id));
    ASSERT_EQ(reply.status, 400u);
    const JsonValue body = json_of(reply);
    // The order of the list is checked too. The raw strings need the delimiter j because the text
    // "(six digits)" is followed by a quote, which would end a plain raw string.
    EXPECT_EQ(dump_json(body["missing"]),
              R"j(["the PIN code of Dhanvek Stores Delhi (six digits)","the distance in km"])j");
    EXPECT_NE(body["error"].get<std::string>().find("Fill in before making the e-way bill: the PIN code"),
              std::string::npos);

    // A sale without item lines, and a company without a PIN code.
    exec(*db_, "UPDATE companies SET pincode = '' WHERE id = 1");
    // Posted while the company still exists. With a distance in the query below, the distance
    // drops off the list and the item lines take its place.
    const int64_t plain = post_sale(server(), sale_json(12, kHalves, false));
    EXPECT_EQ(dump_json(json_of(server().get("/api/gst/eway-bill?trans_distance=5&id=" + std::to_string(plain)))["missing"]),
              R"j(["the company's PIN code (six digits)","the PIN code of Dhanvek Stores Delhi (six digits)",)j"
              R"j("item lines: an e-way bill lists the goods carried"])j");

    // No stand-in company: a voucher whose company is gone is refused.
    exec(*db_, "PRAGMA foreign_keys=OFF; DELETE FROM companies;");
    // This step has to come after the others, as no company is left for them. Foreign keys are
    // switched off first because ledgers and vouchers still refer to the deleted row.
    auto orphan = server().get("/api/gst/eway-bill?trans_distance=5&id=" + std::to_string(id));
    EXPECT_EQ(orphan.status, 400u);
    // The name of the sample company must not turn up in the answer.
    EXPECT_EQ(orphan.body.find("Varnel"), std::string::npos) << orphan.body;
    EXPECT_EQ(server().get("/api/gst/eway-bill?id=424242").body, R"({"error":"Voucher not found"})");
    EXPECT_EQ(server().post("/api/gst/eway-bill", "").status, 404u);
}

TEST_F(BooksServerTest, EwayBillCarriesTheBooksOwnDataAndTheReturnsFigures) {
    // With the PIN code in the ledger and the distance in the query, nothing is missing any more
    // and the bill can be made.
    exec(*db_, "UPDATE ledgers SET pincode = '110092' WHERE id = 12");
    const int64_t id = post_sale(server(), sale_json(12, kHalves));
    auto reply = server().get("/api/gst/eway-bill?id=" + std::to_string(id) + "&vehicle_no=DL01+X+9&trans_distance=12");
    ASSERT_EQ(reply.status, 200u) << reply.body;
    EXPECT_EQ(reply.header("Access-Control-Allow-Origin"), "*");
    // Compared as text, so the order of the keys and the form of each value count as well: state
    // codes are whole numbers, amounts have a decimal, the distance is a text. The buyer's PIN
    // code is 110092 from its own field, although the address ends in 110006. The total is 1000 +
    // 90 + 90 = 1180.
    EXPECT_EQ(reply.body,
              R"({"billLists":[{"actFromStateCode":7,"actToStateCode":7,"cessValue":0.0,"cgstValue":90.0,)"
              R"("docDate":"02/05/2026","docNo":")" + json_of(server().get("/api/vouchers"))[0]["voucher_number"].get<std::string>() +
              R"(","docType":"INV","fromAddr1":"",)"
              R"("fromGstin":"07AAACV1234F1Z8","fromPincode":110006,"fromPlace":"Delhi","fromStateCode":7,)"
              R"("fromTrdName":"Varnel Trading Co.","igstValue":0.0,"itemList":[{"cessRate":0.0,"cgstRate":9.0,)"
              R"("hsnCode":1006,"igstRate":0.0,"itemNo":1,"productDesc":"Basmati Rice Premium 10kg",)"
              R"("productName":"Basmati Rice Premium 10kg","qtyUnit":"BOX","quantity":2.0,"sgstRate":9.0,)"
              R"("taxableAmount":1000.0}],"sgstValue":90.0,"subSupplyType":"1","supplyType":"O",)"
              R"("toAddr1":"Shop 12, Chandni Chowk, Delhi - 110006","toGstin":"07RIDAZ0000U1V5","toPincode":110092,)"
              R"("toPlace":"Delhi","toStateCode":7,"toTrdName":"Dhanvek Stores Delhi","totInvValue":1180.0,)"
              R"("totalValue":1000.0,"transDistance":"12","transDocNo":"","transMode":"1","transporterId":"",)"
              R"("transporterName":"","userGstin":"07AAACV1234F1Z8","vehicleNo":"DL01 X 9","vehicleType":"R"}],)"
              R"("version":"1.0.0421"})");
}

// A buyer registered in Karnataka whose state field was left at the
// company's: the GSTIN decides, as in GSTR-1.
TEST_F(BooksServerTest, EwayBillPlaceOfSupplyFollowsTheGstin) {
    // Written by SQL because the ledger route refuses a state code that contradicts the GSTIN, as
    // PartyStateFollowsItsGstin shows. The group is copied from ledger 12, so the new ledger is a
    // debtor like it.
    exec(*db_, "INSERT INTO ledgers (id, company_id, name, group_id, state, state_code, gstin, address, pincode) "
               "SELECT 40, 1, 'Mysuru Mart', group_id, 'Delhi', '07', '29AAACM1234M1Z5', '4 Sayyaji Rao Road', "
               "'570001' FROM ledgers WHERE id = 12");
    // Tax between states is one leg: 18 % of 1000 is 180 on the IGST ledger, and the total stays
    // 1180.
    const int64_t id = post_sale(server(), sale_json(40, R"({"ledger_id":8,"amount":180.0,"is_debit":false})"));
    auto bill = json_of(server().get("/api/gst/eway-bill?trans_distance=900&id=" + std::to_string(id)))["billLists"][0];
    // 29 comes from the first two digits of the GSTIN. Had the state field decided, this would be
    // 7, the company's own state, and the sale would count as one within the state.
    EXPECT_EQ(bill["toStateCode"], 29);
    EXPECT_EQ(bill["actToStateCode"], 29);
    EXPECT_EQ(bill["igstValue"].get<double>(), 180.0);
    EXPECT_EQ(bill["cgstValue"].get<double>(), 0.0);
    EXPECT_EQ(bill["itemList"][0]["igstRate"].get<double>(), 18.0);
    // The route of the printed invoice reads the same supplies.
    auto supplies = json_of(server().get("/api/gst/supplies?id=" + std::to_string(id)));
    // The state code is a text here, while the bill above gives it as a number.
    EXPECT_EQ(supplies["place_of_supply"], "29");
    EXPECT_EQ(supplies["place_of_supply_name"], "Karnataka");
    EXPECT_EQ(supplies["intra_state"], false);
    EXPECT_EQ(dump_json(supplies["rates"]),
              R"([{"cess":0.0,"cgst":0.0,"igst":180.0,"rate":18.0,"sgst":0.0,"tax":180.0,"taxable":1000.0}])");
}

// A party's state follows its GSTIN: filled in when left blank, refused
// when it contradicts the GSTIN. A new company's default ledgers take its
// own state.
TEST_F(BooksServerTest, PartyStateFollowsItsGstin) {
    // Only a group that exists is needed. It is borrowed from the ledger at index 11, the twelfth
    // row of the list.
    const std::string group = std::to_string(json_of(server().get("/api/ledgers"))[11]["group_id"].get<int64_t>());
    // The GSTIN begins with 27 and the state code sent is 07, so the two cannot both be right.
    auto refused = server().post("/api/ledgers", R"({"name":"Pune Parts","group_id":)" + group +
                                                     R"(,"gstin":"27AABCP1234P1Z3","state":"Delhi","state_code":"07"})");
    EXPECT_EQ(refused.status, 400u);
    EXPECT_EQ(json_of(refused)["error"],
              "State code 07 contradicts the GSTIN, which is registered in Maharashtra (27)");
    auto filled = server().post("/api/ledgers", R"({"name":"Pune Parts","group_id":)" + group +
                                                    R"(,"gstin":"27AABCP1234P1Z3"})");
    ASSERT_EQ(filled.status, 200u) << filled.body;
    auto stored = db_->get_ledger_by_id(json_of(filled)["id"].get<int64_t>());
    // Two things are checked before the value is used: that the read succeeded, and that it found
    // a ledger. Hence the double dereference below.
    ASSERT_TRUE(stored.ok() && *stored);
    EXPECT_EQ((*stored)->state, "Maharashtra");
    EXPECT_EQ((*stored)->state_code, "27");

    ASSERT_EQ(server().post("/api/companies", R"({"name":"Kovalam Spices","financial_year_from":"2026-04-01","state":"Kerala","state_code":"32"})").status,
              200u);
    auto ledgers = db_->get_ledgers(2);
    // An empty list would let the loop below pass without checking anything.
    ASSERT_TRUE(ledgers.ok() && !ledgers->empty());
    for (const auto& l : *ledgers) {
        EXPECT_EQ(l.state, "Kerala") << l.name;
        EXPECT_EQ(l.state_code, "32") << l.name;
    }
}

}  // namespace
}  // namespace zelvora
