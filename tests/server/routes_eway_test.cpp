// The e-way bill: query parameters, the state-code and tax rules of the
// builder, and the route over a real books file.
#include <gtest/gtest.h>

#include "models/json.h"
#include "server/eway_bill.h"
#include "server/fallback_company.h"
#include "server_fixture.h"

namespace zelvora {
namespace {

using testing::BooksServerTest;

TEST(EwayTransport, QueryTable) {
    struct Case {
        const char* target;
        int64_t id;
        const char* vehicle;
        const char* transporter_name;
        const char* transporter_id;
        const char* doc_no;
        int64_t distance;
    } cases[] = {
        {"/api/gst/eway-bill", 1, "DL01AB1234", "Direct Road Transport", "", "LR-1", 50},
        {"/api/gst/eway-bill?id=12", 12, "DL01AB1234", "Direct Road Transport", "", "LR-12", 50},
        {"/api/gst/eway-bill?id=12&vehicle_no=%20", 12, "DL01AB1234", "Direct Road Transport", "", "LR-12", 50},
        {"/api/gst/eway-bill?vehicle_no=MH12+AB%201", 1, "MH12 AB 1", "Direct Road Transport", "", "LR-1", 50},
        {"/api/gst/eway-bill?transporter_id=T9&id=5", 1, "DL01AB1234", "Direct Road Transport", "T9", "LR-1", 50},
        {"/api/gst/eway-bill?transporter_id=7&id=5", 7, "DL01AB1234", "Direct Road Transport", "7", "LR-7", 50},
        {"/api/gst/eway-bill?id=99999999999999999999", 1, "DL01AB1234", "Direct Road Transport", "", "LR-1", 50},
        {"/api/gst/eway-bill?id=-3&trans_distance=-5", -3, "DL01AB1234", "Direct Road Transport", "", "LR--3", -5},
        {"/api/gst/eway-bill?trans_distance=12km", 1, "DL01AB1234", "Direct Road Transport", "", "LR-1", 50},
        {"/api/gst/eway-bill?trans_doc_no=a%zzb&transporter_name=%E0%A4%A8", 1, "DL01AB1234", "\xE0\xA4\xA8", "",
         "a%b", 50},
        {"/api/gst/eway-bill?trans_doc_no=%&transporter_name=+", 1, "DL01AB1234", "Direct Road Transport", "", "%",
         50},
        {"/api/gst/eway-bill?vehicle_no=%FF", 1, "\xEF\xBF\xBD", "Direct Road Transport", "", "LR-1", 50},
        // No-break and ideographic spaces are blanks as well.
        {"/api/gst/eway-bill?vehicle_no=%C2%A0&transporter_name=%E3%80%80+", 1, "DL01AB1234",
         "Direct Road Transport", "", "LR-1", 50},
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

Voucher plain_sale(double total) {
    Voucher v;
    v.id = 4;
    v.company_id = 1;
    v.voucher_type = "Sales";
    v.voucher_number = "S-4";
    v.date = "2026-04-15";
    v.total_amount = total;
    return v;
}

Ledger party_in(std::optional<std::string> state_code) {
    Ledger l;
    l.id = 12;
    l.name = "Dhanvek Stores Delhi";
    l.state = "Delhi";
    l.state_code = std::move(state_code);
    l.gstin = "07RIDAZ0000U1V5";
    l.address = "Shop 12, Chandni Chowk";
    l.pincode = "110006";
    return l;
}

TEST(EwayBill, WholeDocumentWithoutInventory) {
    const JsonValue doc = build_eway_bill(plain_sale(1180.0), fallback_company(testing::fixture_today()), party_in("07"), EwayTransport{});
    EXPECT_EQ(dump_json(doc),
              R"({"billLists":[{"actFromStateCode":7,"actToStateCode":7,"cessValue":0.0,"cgstValue":90.0,)"
              R"("docDate":"15/04/2026","docNo":"S-4","docType":"INV","fromAddr1":"Commercial Hub, Delhi",)"
              R"("fromGstin":"07AAACV1234F1Z8","fromPincode":110006,"fromPlace":"Delhi","fromStateCode":7,)"
              R"("fromTrdName":"Varnel Trading Co.","igstValue":0.0,"itemList":[{"cessRate":0.0,"cgstRate":9.0,)"
              R"("hsnCode":9983,"igstRate":0.0,"itemNo":1,"productDesc":"Standard Supply",)"
              R"("productName":"Commercial Goods/Services","qtyUnit":"NOS","quantity":1.0,"sgstRate":9.0,)"
              R"("taxableAmount":1000.0}],"sgstValue":90.0,"subSupplyType":"1","supplyType":"O",)"
              R"("toAddr1":"Shop 12, Chandni Chowk","toGstin":"07RIDAZ0000U1V5","toPincode":110006,)"
              R"("toPlace":"Delhi","toStateCode":7,"toTrdName":"Dhanvek Stores Delhi","totInvValue":1180.0,)"
              R"("totalValue":1000.0,"transDistance":"50","transDocNo":"LR-1","transMode":"1","transporterId":"",)"
              R"("transporterName":"Direct Road Transport","userGstin":"07AAACV1234F1Z8","vehicleNo":"DL01AB1234",)"
              R"("vehicleType":"R"}],"version":"1.0.0421"})");
}

TEST(EwayBill, StateCodesSplitTheTax) {
    struct Case {
        const char* name;
        std::string company_code;
        std::optional<std::optional<std::string>> party_code;  // outer: a party at all
        int64_t from, to;
        double cgst, igst, cgst_rate, igst_rate;
    } cases[] = {
        {"same state", "07", std::optional<std::string>("07"), 7, 7, 90.0, 0.0, 9.0, 0.0},
        {"other state", "07", std::optional<std::string>("29"), 7, 29, 0.0, 180.0, 0.0, 18.0},
        {"party without a code", "07", std::optional<std::string>(), 7, 7, 90.0, 0.0, 9.0, 0.0},
        {"party code not a number", "29", std::optional<std::string>("KA"), 29, 29, 90.0, 0.0, 9.0, 0.0},
        {"no party", "27", std::nullopt, 27, 27, 90.0, 0.0, 9.0, 0.0},
        {"company code with blanks", " 07", std::optional<std::string>("7"), 7, 7, 90.0, 0.0, 9.0, 0.0},
        {"company code empty", "", std::optional<std::string>("08"), 7, 8, 0.0, 180.0, 0.0, 18.0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Company company = fallback_company(testing::fixture_today());
        company.state_code = c.company_code;
        std::optional<Ledger> party;
        if (c.party_code) party = party_in(*c.party_code);
        const JsonValue bill = build_eway_bill(plain_sale(1180.0), company, party, EwayTransport{})["billLists"][0];
        EXPECT_EQ(bill["fromStateCode"], c.from);
        EXPECT_EQ(bill["actFromStateCode"], c.from);
        EXPECT_EQ(bill["toStateCode"], c.to);
        EXPECT_EQ(bill["actToStateCode"], c.to);
        EXPECT_DOUBLE_EQ(bill["cgstValue"].get<double>(), c.cgst);
        EXPECT_DOUBLE_EQ(bill["sgstValue"].get<double>(), c.cgst);
        EXPECT_DOUBLE_EQ(bill["igstValue"].get<double>(), c.igst);
        EXPECT_DOUBLE_EQ(bill["totalValue"].get<double>(), 1000.0);
        EXPECT_DOUBLE_EQ(bill["itemList"][0]["cgstRate"].get<double>(), c.cgst_rate);
        EXPECT_DOUBLE_EQ(bill["itemList"][0]["igstRate"].get<double>(), c.igst_rate);
    }
}

TEST(EwayBill, TaxWithoutInventoryTable) {
    struct Case {
        double total, taxable, tax;
    } cases[] = {
        {1180.0, 1000.0, 180.0}, {0.0, 0.0, 0.0}, {100.0, 84.75, 15.25}, {-50.0, 0.0, -7.63},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.total);
        Company company = fallback_company(testing::fixture_today());
        const JsonValue bill = build_eway_bill(plain_sale(c.total), company, party_in("29"), {})["billLists"][0];
        EXPECT_DOUBLE_EQ(bill["totalValue"].get<double>(), c.taxable);
        EXPECT_DOUBLE_EQ(bill["igstValue"].get<double>(), c.tax);
        EXPECT_DOUBLE_EQ(bill["itemList"][0]["taxableAmount"].get<double>(), c.taxable);
        EXPECT_DOUBLE_EQ(bill["totInvValue"].get<double>(), c.total);
    }
}

TEST(EwayBill, InventoryLines) {
    Voucher v = plain_sale(999.0);  // the stored total is reported, not recomputed
    InventoryEntry a;
    a.stock_item_id = 31;
    a.item_name = "Laptop";
    a.hsn_sac = "8471";
    a.quantity = 2;
    a.amount = 100.0;  // no rate: 18%
    InventoryEntry b;
    b.stock_item_id = 32;
    b.hsn_sac = "84A";
    b.quantity = 1;
    b.amount = 50.0;
    b.gst_rate = 5.0;
    InventoryEntry c;
    c.stock_item_id = 33;
    c.amount = 0.5;
    c.gst_rate = 5.0;  // tax 0.025 rounds to 0.03 per line
    v.inventory = {a, b, c};

    const JsonValue intra = build_eway_bill(v, fallback_company(testing::fixture_today()), party_in("07"), {})["billLists"][0];
    ASSERT_EQ(intra["itemList"].size(), 3u);
    const auto& first = intra["itemList"][0];
    EXPECT_EQ(first["hsnCode"], 8471);
    EXPECT_EQ(first["itemNo"], 31);
    EXPECT_EQ(first["productName"], "Laptop");
    EXPECT_EQ(first["productDesc"], "Standard Goods");
    EXPECT_DOUBLE_EQ(first["cgstRate"].get<double>(), 9.0);
    EXPECT_DOUBLE_EQ(first["quantity"].get<double>(), 2.0);
    EXPECT_EQ(intra["itemList"][1]["hsnCode"], 1006);
    EXPECT_EQ(intra["itemList"][1]["productName"], "Item");
    EXPECT_DOUBLE_EQ(intra["itemList"][1]["sgstRate"].get<double>(), 2.5);
    EXPECT_EQ(intra["itemList"][2]["hsnCode"], 1006);
    // Taxes 18 + 2.5 + 0.03, halved without rounding the halves.
    EXPECT_DOUBLE_EQ(intra["cgstValue"].get<double>(), 10.27);
    EXPECT_DOUBLE_EQ(intra["totalValue"].get<double>(), 150.5);
    EXPECT_DOUBLE_EQ(intra["totInvValue"].get<double>(), 999.0);

    const JsonValue inter = build_eway_bill(v, fallback_company(testing::fixture_today()), party_in("29"), {})["billLists"][0];
    EXPECT_DOUBLE_EQ(inter["igstValue"].get<double>(), 20.53);
    EXPECT_DOUBLE_EQ(inter["itemList"][0]["igstRate"].get<double>(), 18.0);
    EXPECT_DOUBLE_EQ(inter["itemList"][0]["cgstRate"].get<double>(), 0.0);
}

TEST(EwayBill, PartyTable) {
    struct Case {
        const char* name;
        std::function<void(std::optional<Ledger>&, Voucher&)> change;
        const char* gstin;
        const char* trade_name;
        const char* addr;
        const char* place;
        int64_t pincode;
    } cases[] = {
        {"full party", [](auto&, auto&) {}, "07RIDAZ0000U1V5", "Dhanvek Stores Delhi", "Shop 12, Chandni Chowk",
         "Delhi", 110006},
        {"14-character GSTIN", [](auto& l, auto&) { l->gstin = "07RIDAZ0000U1V"; }, "URP", "Dhanvek Stores Delhi",
         "Shop 12, Chandni Chowk", "Delhi", 110006},
        {"blank GSTIN", [](auto& l, auto&) { l->gstin = "               "; }, "URP", "Dhanvek Stores Delhi",
         "Shop 12, Chandni Chowk", "Delhi", 110006},
        // Fifteen bytes but fourteen characters; and fourteen characters padded by a no-break space.
        {"14 characters, 15 bytes", [](auto& l, auto&) { l->gstin = "07RIDAZ0000U1\xC3\x89"; }, "URP",
         "Dhanvek Stores Delhi", "Shop 12, Chandni Chowk", "Delhi", 110006},
        {"14 characters and a no-break space", [](auto& l, auto&) { l->gstin = "07RIDAZ0000U1V\xC2\xA0"; },
         "URP", "Dhanvek Stores Delhi", "Shop 12, Chandni Chowk", "Delhi", 110006},
        {"blanks around 15 characters", [](auto& l, auto&) { l->gstin = " 07RIDAZ0000U1V5 "; }, " 07RIDAZ0000U1V5 ",
         "Dhanvek Stores Delhi", "Shop 12, Chandni Chowk", "Delhi", 110006},
        {"blank address, own state", [](auto& l, auto&) { l->address = "  "; l->state = "Goa"; }, "07RIDAZ0000U1V5",
         "Dhanvek Stores Delhi", "Commercial Hub, Goa", "Goa", 110006},
        {"no state, no address", [](auto& l, auto&) { l->address.reset(); l->state.reset(); }, "07RIDAZ0000U1V5",
         "Dhanvek Stores Delhi", "Commercial Hub, Delhi", "Delhi", 110006},
        {"empty state", [](auto& l, auto&) { l->address.reset(); l->state = ""; }, "07RIDAZ0000U1V5",
         "Dhanvek Stores Delhi", "Commercial Hub, ", "", 110006},
        {"own pincode", [](auto& l, auto&) { l->pincode = "403001"; }, "07RIDAZ0000U1V5", "Dhanvek Stores Delhi",
         "Shop 12, Chandni Chowk", "Delhi", 403001},
        {"pincode not a number", [](auto& l, auto&) { l->pincode = "40 3001"; }, "07RIDAZ0000U1V5",
         "Dhanvek Stores Delhi", "Shop 12, Chandni Chowk", "Delhi", 110006},
        {"no ledger, a party name", [](auto& l, auto& v) { l.reset(); v.party_ledger_name = "Walk-in"; }, "URP",
         "Walk-in", "Commercial Hub, Delhi", "Delhi", 110006},
        {"no ledger at all", [](auto& l, auto&) { l.reset(); }, "URP", "Customer", "Commercial Hub, Delhi", "Delhi",
         110006},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::optional<Ledger> party = party_in("07");
        Voucher v = plain_sale(118.0);
        c.change(party, v);
        const JsonValue bill = build_eway_bill(v, fallback_company(testing::fixture_today()), party, {})["billLists"][0];
        EXPECT_EQ(bill["toGstin"], c.gstin);
        EXPECT_EQ(bill["toTrdName"], c.trade_name);
        EXPECT_EQ(bill["toAddr1"], c.addr);
        EXPECT_EQ(bill["toPlace"], c.place);
        EXPECT_EQ(bill["toPincode"], c.pincode);
    }
}

TEST(EwayBill, CompanyPincodeFallback) {
    Company company = fallback_company(testing::fixture_today());
    company.pincode = "N/A";
    const JsonValue bill = build_eway_bill(plain_sale(118.0), company, std::nullopt, {})["billLists"][0];
    EXPECT_EQ(bill["fromPincode"], 110006);
    EXPECT_EQ(bill["toPincode"], 110006);
}

// A credit sale to the sample debtor (ledger 12, state 07).
const char* kSale =
    R"({"voucher_type":"Sales","voucher_number":"INV-7","date":"2026-05-02","party_ledger_id":12,)"
    R"("total_amount":1180.0,"entries":[{"ledger_id":12,"amount":1180.0,"is_debit":true},)"
    R"({"ledger_id":9,"amount":1180.0,"is_debit":false}]})";

TEST_F(BooksServerTest, EwayBillRoute) {
    auto posted = server().post("/api/vouchers", kSale);
    ASSERT_EQ(posted.status, 200u) << posted.body;
    const int64_t id = json_of(posted)["id"].get<int64_t>();

    auto reply = server().get("/api/gst/eway-bill?id=" + std::to_string(id) + "&vehicle_no=KA01+X+9&trans_distance=120");
    ASSERT_EQ(reply.status, 200u) << reply.body;
    EXPECT_EQ(reply.header("Access-Control-Allow-Origin"), "*");
    const JsonValue doc = json_of(reply);
    EXPECT_EQ(doc["version"], "1.0.0421");
    const JsonValue& bill = doc["billLists"][0];
    EXPECT_EQ(bill["docNo"], "INV-7");
    EXPECT_EQ(bill["docDate"], "02/05/2026");
    EXPECT_EQ(bill["fromTrdName"], "Varnel Trading Co.");
    EXPECT_EQ(bill["toTrdName"], "Dhanvek Stores Delhi");
    EXPECT_EQ(bill["toGstin"], "07RIDAZ0000U1V5");
    EXPECT_EQ(bill["vehicleNo"], "KA01 X 9");
    EXPECT_EQ(bill["transDistance"], "120");
    EXPECT_EQ(bill["transDocNo"], "LR-" + std::to_string(id));
    EXPECT_DOUBLE_EQ(bill["cgstValue"].get<double>(), 90.0);

    auto missing = server().get("/api/gst/eway-bill?id=424242");
    EXPECT_EQ(missing.status, 400u);
    EXPECT_EQ(missing.body, R"({"error":"Voucher not found"})");
    // Without a query the bill is for voucher 1, with every default.
    ASSERT_EQ(id, 1);
    EXPECT_EQ(server().get("/api/gst/eway-bill").body, server().get("/api/gst/eway-bill?id=1").body);
    EXPECT_EQ(json_of(server().get("/api/gst/eway-bill"))["billLists"][0]["vehicleNo"], "DL01AB1234");
    EXPECT_EQ(server().post("/api/gst/eway-bill", "").status, 404u);
}

// The sender comes from the voucher's company, else company 1, else the
// built-in company.
TEST_F(BooksServerTest, EwayBillSenderFallbacks) {
    ASSERT_EQ(server().post("/api/companies", R"({"name":"Kovalam Spices","state":"Kerala","state_code":"32"})").status,
              200u);
    // The same sale, on the second company's own ledgers.
    auto buyer = db_->get_or_create_ledger(2, "Kovalam Buyer", true);
    ASSERT_TRUE(buyer.ok());
    int64_t sales = 0;
    const auto ledgers2 = db_->get_ledgers(2);
    ASSERT_TRUE(ledgers2.ok());
    for (const auto& l : *ledgers2)
        if (l.name == "Sales Account (18% GST)") sales = l.id;
    std::string sale = kSale;
    for (auto [from, to] : {std::pair<std::string, std::string>{":12,", ":" + std::to_string(*buyer) + ","},
                            {":9,", ":" + std::to_string(sales) + ","}})
        for (size_t at = sale.find(from); at != std::string::npos; at = sale.find(from, at + to.size()))
            sale.replace(at, from.size(), to);
    auto posted = server().post("/api/vouchers?company_id=2", sale);
    ASSERT_EQ(posted.status, 200u) << posted.body;
    const std::string target = "/api/gst/eway-bill?id=" + std::to_string(json_of(posted)["id"].get<int64_t>());
    auto sender = [&] { return json_of(server().get(target))["billLists"][0]["fromTrdName"]; };
    EXPECT_EQ(sender(), "Kovalam Spices");

    auto drop = [this](const char* sql) {
        db_->with_connection([sql](sqlite3* conn) {
            sqlite3_exec(conn, (std::string("PRAGMA foreign_keys=OFF;") + sql).c_str(), nullptr, nullptr, nullptr);
        });
    };
    drop("UPDATE companies SET name='First Books' WHERE id=1; DELETE FROM companies WHERE id=2;");
    EXPECT_EQ(sender(), "First Books");
    drop("DELETE FROM companies;");
    EXPECT_EQ(sender(), fallback_company(testing::fixture_today()).name);
    EXPECT_EQ(json_of(server().get(target))["billLists"][0]["fromGstin"], fallback_company(testing::fixture_today()).gstin);
}

}  // namespace
}  // namespace zelvora
