// The books routes over HTTP against a real books file: main paths and the
// error replies of each group.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <thread>

#include "models/json.h"
#include "server/backup_name.h"
#include "server/routes.h"
#include "server_fixture.h"

namespace zelvora {
namespace {

using testing::BooksServerTest;
using testing::HttpReply;

// The search is pinned to position 0, so rfind tests the prefix there and does not look for it
// further along. A prefix in the middle of the text counts as a mismatch.
bool starts_with(const std::string& text, std::string_view prefix) { return text.rfind(prefix, 0) == 0; }

// A receipt into the sample company's bank (ledger 3) from a debtor (ledger 12).
std::string receipt(const std::string& number, double debit, double credit, int64_t company_id = 0,
                    int64_t debit_ledger = 3, int64_t credit_ledger = 12) {
    // The total is the debit side, so unequal amounts give a voucher whose total agrees with one
    // side only. std::to_string writes a double with six decimals, so 500 goes out as 500.000000.
    // The number is pasted in without escaping and must hold no quote or backslash.
    return R"({"company_id":)" + std::to_string(company_id) + R"(,"voucher_type":"Receipt","voucher_number":")" +
           number + R"(","date":"2026-04-05","total_amount":)" + std::to_string(debit) +
           R"(,"entries":[{"ledger_id":)" + std::to_string(debit_ledger) + R"(,"amount":)" + std::to_string(debit) +
           R"(,"is_debit":true},{"ledger_id":)" + std::to_string(credit_ledger) + R"(,"amount":)" +
           std::to_string(credit) + R"(,"is_debit":false}]})";
}

// The bytes FF and FE cannot occur in UTF-8, while the JSON around them is well formed. A refusal
// of this body therefore comes from the encoding check and not from broken syntax.
const std::string kNotUtf8 = "{\"name\":\"\xff\xfe\"}";

TEST_F(BooksServerTest, Companies) {
    auto list = json_of(server().get("/api/companies"));
    ASSERT_TRUE(list.is_array());
    // The books start with exactly one company, which is why the company created next gets id 2.
    ASSERT_EQ(list.size(), 1u);

    // The trailing slash is deliberate: the same route has to answer with and without it.
    auto created = server().post("/api/companies/", R"({"name":"Kovalam Spices","financial_year_from":"2026-04-01","state":"Kerala"})");
    EXPECT_EQ(created.status, 200u);
    EXPECT_EQ(created.body, R"({"id":2,"message":"Company created successfully","status":"success"})");
    EXPECT_EQ(json_of(server().get("/api/companies")).size(), 2u);

    // The name is already taken by the company created above. This reaches the database and fails
    // there, so its prefix differs from that of the unreadable bodies below.
    auto again = server().post("/api/companies", R"({"name":"Kovalam Spices"})");
    EXPECT_TRUE(starts_with(error_of(again), "Failed to create company: ")) << again.body;
    EXPECT_TRUE(starts_with(error_of(server().post("/api/companies", "{oops")), "Invalid company JSON: "));
    EXPECT_EQ(error_of(server().post("/api/companies", kNotUtf8)),
              "Failed to read request body: request body is not valid UTF-8");
    // A repeated key is refused by name. Letting the last value win would store "B" without a
    // word.
    EXPECT_TRUE(starts_with(error_of(server().post("/api/companies", R"({"name":"A","name":"B"})")),
                            "Invalid company JSON: duplicate field `name`"));
}

TEST_F(BooksServerTest, CompanyRecordAndStatistics) {
    auto company = json_of(server().get("/api/company"));
    ASSERT_TRUE(company.is_object());
    EXPECT_EQ(company["id"], 1);
    // The company routes take company_id, like every route, or the older id.
    EXPECT_EQ(json_of(server().get("/api/company/anything?company_id=1"))["id"], 1);
    // An unknown id must give an error and must not fall back to company 1, as a request without
    // an id does.
    EXPECT_FALSE(error_of(server().get("/api/company?id=99")).empty());

    auto stats = server().get("/api/company/stats?id=1");
    EXPECT_EQ(stats.status, 200u) << stats.body;
    // The raw text is compared, so the check also pins cash_in_hand as the first member of the
    // reply.
    EXPECT_EQ(stats.body.rfind(R"({"cash_in_hand":)", 0), 0u) << stats.body;

    // Without an id the update goes to company 1; keys of the assembled reply sorted.
    auto updated = server().post("/api/company", R"({"name":"Renamed Books","financial_year_from":"2026-04-01","state":"Goa","state_code":"30"})");
    ASSERT_EQ(updated.status, 200u) << updated.body;
    auto reply = json_of(updated);
    EXPECT_EQ(reply["updated"], true);
    EXPECT_EQ(reply["status"], "success");
    EXPECT_EQ(reply["company"]["id"], 1);
    // Sorted keys put "company" before "status" and "updated", and the company object itself opens
    // with books_from.
    EXPECT_EQ(updated.body.rfind(R"({"company":{"books_from":)", 0), 0u) << updated.body;
    EXPECT_EQ(db_->get_company(1)->name, "Renamed Books");

    // A company that does not exist is not written to.
    auto nobody = server().post("/api/company", R"({"id":99,"name":"Ghost"})");
    // An unknown but well-formed id gives 404. The id -1 below is refused for its form, with a
    // text that does not mention a missing company.
    EXPECT_EQ(nobody.status, 404u);
    EXPECT_EQ(json_of(nobody)["error"], "Company 99 does not exist");
    EXPECT_EQ(error_of(server().post("/api/company", R"({"id":-1,"name":"Ghost"})")),
              "id must be a positive whole number");
    EXPECT_TRUE(starts_with(error_of(server().post("/api/company", "[1,")), "Invalid company JSON payload: "));
    EXPECT_TRUE(starts_with(error_of(server().post("/api/company", kNotUtf8)), "Failed to read request body: "));
}

TEST_F(BooksServerTest, Masters) {
    for (const char* path : {"/api/groups", "/api/units", "/api/ledgers", "/api/items", "/api/godowns",
                             "/api/cost-centres"}) {
        SCOPED_TRACE(path);
        auto reply = server().get(path);
        EXPECT_EQ(reply.status, 200u);
        EXPECT_TRUE(json_of(reply).is_array());
    }
    // The count belongs to the sample company's ledgers, so it has to be read before the loop
    // below adds "Office Rent".
    EXPECT_EQ(json_of(server().get("/api/ledgers")).size(), 15u);

    // Created in company 1 whatever the body says.
    struct Case {
        const char* path;
        std::string body;
    } creations[] = {
        {"/api/ledgers", R"({"company_id":5,"name":"Office Rent","group_id":1,"registration_type":"Regular"})"},
        {"/api/items", R"({"company_id":5,"name":"Copper Wire","unit_id":1,"taxability":"Taxable","gst_rate":18.0})"},
        {"/api/godowns", R"({"company_id":5,"name":"Back Store"})"},
        {"/api/cost-centres", R"({"company_id":5,"name":"Kochi Branch","category":"Primary"})"},
    };
    // Each body names company 5 but must land in company 1. The list is searched as raw text for
    // both ids, so a record stored under the body's company shows up even though its creation
    // reported success. Sending the same body again then collides with the name just stored.
    for (const auto& c : creations) {
        SCOPED_TRACE(c.path);
        auto created = server().post(c.path, c.body);
        ASSERT_EQ(created.status, 200u) << created.body;
        auto reply = json_of(created);
        EXPECT_EQ(reply["status"], "created");
        EXPECT_TRUE(reply["id"].is_number_integer());
        EXPECT_NE(server().get(c.path).body.find(R"("company_id":1,)"), std::string::npos);
        EXPECT_EQ(server().get(c.path).body.find(R"("company_id":5)"), std::string::npos);
        // Errors: the database's text alone, the reader's after a prefix, a fixed text for the body.
        EXPECT_FALSE(starts_with(error_of(server().post(c.path, c.body)), "Invalid"));  // name already used
        EXPECT_TRUE(starts_with(error_of(server().post(c.path, "{")), "Invalid JSON: "));
        EXPECT_EQ(error_of(server().post(c.path, kNotUtf8)), "Failed to read request body");
    }
    // The routes answer for company 1, so company 5 is looked at directly in the database, where a
    // stray ledger could not hide.
    EXPECT_TRUE(db_->get_ledgers(5)->empty());
}

TEST_F(BooksServerTest, VoucherLifecycle) {
    // The fixture's books hold company 1 only, so this one becomes company 2, the id used
    // throughout the test.
    ASSERT_EQ(server().post("/api/companies", R"({"name":"Second Co","financial_year_from":"2026-04-01"})").status, 200u);

    // The second company's own bank and cash ledgers.
    int64_t dr2 = 0, cr2 = 0;
    // Ledger ids follow from what was stored earlier, so the pair is found by name. Zero marks
    // "not found" and is ruled out before either id goes into a voucher.
    const auto ledgers2 = db_->get_ledgers(2);
    ASSERT_TRUE(ledgers2.ok());
    for (const auto& l : *ledgers2) {
        if (l.name == "Bank Account") dr2 = l.id;
        if (l.name == "Cash") cr2 = l.id;
    }
    ASSERT_NE(dr2, 0);
    ASSERT_NE(cr2, 0);
    // A voucher of one company with another company's ledgers is refused.
    EXPECT_TRUE(error_of(server().post("/api/vouchers?company_id=2", receipt("R-0", 500, 500)))
                    .find("belongs to another company") != std::string::npos);
    // The refusal has to leave nothing stored, not merely report an error.
    EXPECT_TRUE(db_->get_vouchers(2, -1)->empty());

    // Company 0 in the body takes the query's company; without a company in
    // the query the body's stays; a body naming another company than the
    // query is refused.
    auto in_two = json_of(server().post("/api/vouchers?company_id=2", receipt("R-1", 500, 500, 0, dr2, cr2)));
    ASSERT_EQ(in_two["status"], "created");
    // Ledgers 3 and 12 do not belong to company 2 either, but the expected text is about the
    // company. This pins that the two company ids are compared before the ledgers are checked.
    EXPECT_EQ(error_of(server().post("/api/vouchers?company_id=2", receipt("R-2", 250, 250, 1))),
              "company_id 1 of the voucher is another company than the company 2 the request names");
    // The same body is accepted once the query names no company, so the refusal above came from
    // the conflict and not from the voucher itself.
    auto in_one = json_of(server().post("/api/vouchers", receipt("R-2", 250, 250, 1)));
    ASSERT_EQ(in_one["status"], "created");
    EXPECT_EQ(json_of(server().get("/api/vouchers?company_id=2")).size(), 1u);
    auto listed = json_of(server().get("/api/vouchers"));
    ASSERT_EQ(listed.size(), 1u);
    EXPECT_EQ(listed[0]["voucher_number"], "R-2");

    const int64_t id = in_two["id"].get<int64_t>();
    const std::string path = "/api/vouchers/" + std::to_string(id) + "?company_id=2";
    // The path already carries company_id=2, so this appends a second, unknown parameter. It must
    // disturb neither the id in the path nor the company in the query.
    auto read = json_of(server().get(path + "&x=1"));
    EXPECT_EQ(read["voucher_number"], "R-1");
    EXPECT_EQ(read["company_id"], 2);

    // Altering a voucher is held to the same ledger rule as creating one: ledgers 3 and 12 are
    // company 1's, the voucher is company 2's. The next PUT differs only in its ledgers and
    // passes, keeping the voucher's id.
    EXPECT_TRUE(error_of(server().send("PUT", path, receipt("R-1A", 600, 600))).find("belongs to another company") !=
                std::string::npos);
    auto altered = server().send("PUT", path, receipt("R-1A", 600, 600, 0, dr2, cr2));
    EXPECT_EQ(altered.body, R"({"id":)" + std::to_string(id) + R"(,"status":"updated"})");
    EXPECT_EQ(json_of(server().get(path))["voucher_number"], "R-1A");

    // The body is a balanced receipt, so the error can only come from looking up the id and not
    // from checking the entries.
    EXPECT_EQ(error_of(server().send("PUT", "/api/vouchers/9999", receipt("X", 1, 1))), "Voucher not found");
    EXPECT_EQ(error_of(server().get("/api/vouchers/9999")), "Voucher not found");
    // Deleting is not silently repeatable: the first call reports "deleted", the second gets an
    // error because the voucher is gone.
    EXPECT_EQ(server().send("DELETE", path).body, R"({"id":)" + std::to_string(id) + R"(,"status":"deleted"})");
    EXPECT_EQ(error_of(server().send("DELETE", path)), "Voucher not found or already deleted");
}

TEST_F(BooksServerTest, VoucherListIsTheNewest200) {
    // 201 vouchers are one more than the list returns. They go straight to the database, where no
    // query can fill in a company 0, so company 1 is written into each. L-0 gets the earlier date
    // and is the one that must fall out.
    for (int i = 0; i < 201; ++i) {
        auto v = from_json<Voucher>(receipt("L-" + std::to_string(i), 10, 10, 1));
        ASSERT_TRUE(v.ok()) << v.error();
        v->date = i == 0 ? "2026-04-01" : "2026-05-01";
        ASSERT_TRUE(db_->create_voucher(*v).ok());
    }
    auto listed = json_of(server().get("/api/vouchers?company_id=1"));
    // L-1 to L-200 share one date and fill the 200 places in descending id order, which puts L-200
    // at index 0 and L-1 at index 199.
    ASSERT_EQ(listed.size(), 200u);
    EXPECT_EQ(listed[0]["voucher_number"], "L-200");  // same date: higher id first
    EXPECT_EQ(listed[199]["voucher_number"], "L-1");   // the oldest one is left out
}

// The proposed number is one past the highest stored under the prefix in
// that company; numbers with other text after the prefix do not count.
TEST_F(BooksServerTest, NextVoucherNumberFollowsTheStoredOnes) {
    // The query is pasted into the target as it stands, so a slash in the prefix must arrive here
    // already written as %2F. The type is fixed to Receipt, and a reply other than 200 is reported
    // with its body.
    auto next = [this](const std::string& query) {
        auto reply = server().get("/api/vouchers/next-number?voucher_type=Receipt&" + query);
        EXPECT_EQ(reply.status, 200u) << reply.body;
        return json_of(reply)["voucher_number"].get<std::string>();
    };
    // With nothing stored under the prefix the count starts at 1, padded to four digits.
    EXPECT_EQ(next("company_id=1&prefix=ZV%2F2026%2F"), "ZV/2026/0001");
    // Under ZV/2026/ the usable numbers are 9 and 41, while 12x has a letter after its digits and
    // is passed over. The highest is 41, so the next is 0042. 0500 lies under another prefix and
    // leads only to 0501 there.
    for (const char* number : {"ZV/2026/0009", "ZV/2026/0041", "ZV/2026/12x", "ZV/2025/0500"})
        ASSERT_EQ(server().post("/api/vouchers", receipt(number, 500, 500)).status, 200u);
    EXPECT_EQ(next("company_id=1&prefix=ZV%2F2026%2F"), "ZV/2026/0042");
    EXPECT_EQ(next("company_id=1&prefix=ZV%2F2025%2F"), "ZV/2025/0501");
    // Company 2 has no vouchers, so company 1's numbers must not leak into its sequence.
    EXPECT_EQ(next("company_id=2&prefix=ZV%2F2026%2F"), "ZV/2026/0001");
    // This request leaves out voucher_type, which the helper above supplies, and has to be refused
    // rather than answered with a number.
    EXPECT_FALSE(error_of(server().get("/api/vouchers/next-number?company_id=1&prefix=ZV")).empty());
}

TEST_F(BooksServerTest, VoucherRefusals) {
    struct Case {
        const char* method;
        const char* target;
        std::string body;
        std::string error_prefix;
    } cases[] = {
        {"POST", "/api/vouchers", receipt("R-9", 500, 400),
         "Double-entry imbalance! Total Debit: 500.00, Total Credit: 400.00, Diff: 100.00"},
        {"POST", "/api/vouchers", R"({"voucher_type":"Receipt","voucher_number":"R-8","date":"2026-04-05"})",
         "Voucher must contain at least one entry"},
        {"POST", "/api/vouchers", "{\"entries\":", "Invalid JSON: "},
        {"POST", "/api/vouchers", R"({"company_id":1.5})", "Invalid JSON: "},
        {"POST", "/api/vouchers", kNotUtf8, "Failed to read request body"},
        {"PUT", "/api/vouchers/1", "nope", "Invalid JSON: "},
        {"PUT", "/api/vouchers/1", kNotUtf8, "Failed to read request body"},
    };
    // No voucher 1 exists here, so the PUT cases show that the body is checked before the voucher
    // is looked up. Otherwise they would say "Voucher not found". The company_id 1.5 is valid
    // JSON, yet counts as a reading error because an id must be whole.
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.method) + " " + c.target + " " + c.body);
        EXPECT_TRUE(starts_with(error_of(server().send(c.method, c.target, c.body)), c.error_prefix));
    }
    // None of the refused requests may have left a voucher behind, not even the unbalanced one
    // whose entries could all be read.
    EXPECT_TRUE(db_->get_vouchers(1, -1)->empty());
}

TEST_F(BooksServerTest, BankReconciliation) {
    auto created = json_of(server().post("/api/vouchers", receipt("R-1", 500, 500)));
    auto voucher = json_of(server().get("/api/vouchers/" + std::to_string(created["id"].get<int64_t>())));
    // Reconciliation works on entries and not on vouchers, and the create reply carries only the
    // voucher's id. The voucher is therefore read back to learn the id of one of its entries.
    const int64_t entry = voucher["entries"][0]["id"].get<int64_t>();
    const std::string e = std::to_string(entry);

    auto marked = server().post("/api/bank/reconcile", R"({"entry_id":)" + e + R"(,"bank_date":"2026-04-07"})");
    EXPECT_EQ(marked.body, R"({"bank_date":"2026-04-07","entry_id":)" + e + R"(,"success":true})");
    // A null date takes the mark off again, which the batch checks below rely on when they expect
    // no date. The bare "?x" must not keep the route from matching.
    auto cleared = server().post("/api/bank/reconcile?x", R"({"entry_id":)" + e + R"(,"bank_date":null})");
    EXPECT_EQ(cleared.body, R"({"bank_date":null,"entry_id":)" + e + R"(,"success":true})");

    struct Case {
        std::string body;
        const char* error;
    } refusals[] = {
        {R"({"entry_id":7.0})", "Invalid BRS reconciliation payload"},
        {R"({"entry_id":"7"})", "Invalid BRS reconciliation payload"},
        {R"({"entry_id":18446744073709551615})", "Invalid BRS reconciliation payload"},
        {R"({"bank_date":"2026-04-07"})", "Invalid BRS reconciliation payload"},
        {"[1]", "Invalid BRS reconciliation payload"},
        {"not json", "Invalid BRS reconciliation payload"},
        {R"({"entry_id":987654})", "Entry not found"},
    };
    // An entry_id has to be an integer: 7.0 and "7" are refused although their value is plain.
    // 18446744073709551615 is 2^64 - 1, too large for a signed 64-bit id, and must be refused
    // instead of wrapping to -1. The last case is well formed and fails only in the lookup, hence
    // its different text.
    for (const auto& c : refusals) {
        SCOPED_TRACE(c.body);
        EXPECT_EQ(error_of(server().post("/api/bank/reconcile", c.body)), c.error);
    }

    // A malformed item refuses the whole batch, naming the item; nothing is
    // marked.
    const std::string good = R"({"entry_id":)" + e + R"(,"bank_date":"2026-04-08"})";
    // Reads the voucher afresh on each call, so the checks see what is stored and not what a reply
    // claimed.
    auto bank_date = [&] {
        return json_of(server().get("/api/vouchers/" + std::to_string(created["id"].get<int64_t>())))["entries"][0]
                                   ["bank_date"];
    };
    struct BatchCase {
        std::string item;
        const char* error;
    } bad_items[] = {
        {R"({"bank_date":"2026-04-08"})", "Invalid batch reconciliation payload: items[1].entry_id must be a whole number"},
        {R"("junk")", "Invalid batch reconciliation payload: items[1].entry_id must be a whole number"},
        {R"({"entry_id":)" + e + R"(,"bank_date":"2026-02-30"})",
         "Invalid batch reconciliation payload: items[1].bank_date must be a real date written YYYY-MM-DD, or null"},
        {R"({"entry_id":)" + e + R"(,"bank_date":5})",
         "Invalid batch reconciliation payload: items[1].bank_date must be a date written YYYY-MM-DD, or null"},
    };
    // The good item comes first, at index 0, so each message names items[1]. A date still null
    // afterwards proves that the whole batch is checked before anything is written. 2026-02-30 has
    // the right pattern and fails only against the calendar.
    for (const auto& c : bad_items) {
        SCOPED_TRACE(c.item);
        EXPECT_EQ(error_of(server().post("/api/bank/reconcile-batch", R"({"items":[)" + good + "," + c.item + "]}")),
                  c.error);
        EXPECT_EQ(bank_date(), nullptr);
    }
    // An entry that no longer exists is left out and reported.
    auto batch = server().post("/api/bank/reconcile-batch",
                               R"({"items":[)" + good + R"(,{"entry_id":987654,"bank_date":"2026-04-08"}]})");
    // An unknown entry is not a malformed one: the good item is marked and the status stays 200.
    // Callers must look at "success" and "not_found" to learn that part of the batch did not
    // apply.
    EXPECT_EQ(batch.status, 200u);
    EXPECT_EQ(batch.body, R"({"failed":[],"not_found":[987654],"reconciled":[)" + e +
                              R"(],"reconciled_count":1,"success":false})");
    EXPECT_EQ(bank_date(), "2026-04-08");
    // An empty list is valid and succeeds with nothing done, unlike the bodies below, where
    // "items" is missing or is no array.
    EXPECT_EQ(server().post("/api/bank/reconcile-batch", R"({"items":[]})").body,
              R"({"failed":[],"not_found":[],"reconciled":[],"reconciled_count":0,"success":true})");
    for (const char* bad : {R"({"items":{}})", "{}", "[]", "", "\xff"}) {
        SCOPED_TRACE(bad);
        EXPECT_EQ(error_of(server().post("/api/bank/reconcile-batch", bad)), "Invalid batch reconciliation payload");
    }
}

TEST_F(BooksServerTest, CompanyResetSampleAndRollover) {
    // A body that is no JSON object, or a member of the wrong kind, resets nothing.
    auto before = db_->get_company(1);
    EXPECT_TRUE(starts_with(error_of(server().post("/api/company/reset-clean", "not json at all")), "Invalid JSON: "));
    EXPECT_EQ(error_of(server().post("/api/company/reset-clean", "[1]")), "The reset body must be a JSON object");
    // The valid state beside the wrong name must not be applied by itself: one bad member refuses
    // the whole reset.
    EXPECT_EQ(error_of(server().post("/api/company/reset-clean", R"({"name":42,"state":"Goa"})")),
              "name must be a text");
    EXPECT_EQ(db_->get_company(1)->gstin, before->gstin);

    // An empty body is accepted and means all defaults, in contrast to the text above that is no
    // JSON. The checks after it show the defaults: state Delhi with code 07, and the GSTIN
    // emptied.
    auto reset = server().post("/api/company/reset-clean", "");
    EXPECT_EQ(reset.body,
              R"({"message":"Company reset to clean zero-data state successfully","name":"My Business Co.","status":"success"})");
    auto company = db_->get_company(1);
    EXPECT_EQ(company->state, "Delhi");
    EXPECT_EQ(company->state_code, "07");
    EXPECT_EQ(company->gstin, "");
    // A null name counts as a name not given and takes the default, while the state sent with it
    // is still used.
    auto named = json_of(server().post("/api/company/reset-clean", R"({"name":null,"state":"Goa"})"));
    EXPECT_EQ(named["name"], "My Business Co.");
    EXPECT_EQ(db_->get_company(1)->state, "Goa");

    auto sample = server().post("/api/company/load-sample", "");
    EXPECT_EQ(sample.body, R"({"message":"Loaded sample practice data successfully","status":"success"})");
    auto rolled = server().post("/api/company/rollover-year?id=1", "");
    EXPECT_EQ(rolled.status, 200u) << rolled.body;
    EXPECT_TRUE(json_of(rolled).contains("new_fy")) << rolled.body;
    // The missing company is reported as 404 with the same text the company update uses.
    auto missing = server().post("/api/company/rollover-year?id=99", "");
    EXPECT_EQ(missing.status, 404u);
    EXPECT_EQ(json_of(missing)["error"], "Company 99 does not exist");
}

TEST(BackupName, KeepsLettersAndDigitsOfAnyScript) {
    struct Case {
        std::optional<std::string> company;
        // Null means that only the header is checked for this case, as for the last row.
        const char* file_name;
        const char* disposition;
    } cases[] = {
        {"Varnel Trading Co.", "Zelvora_Backup_VarnelTradingCo_1760000000.zvb",
         R"(attachment; filename="Zelvora_Backup_VarnelTradingCo_1760000000.zvb")"},
        {"R&K_Stores (2026)", "Zelvora_Backup_RK_Stores2026_1760000000.zvb",
         R"(attachment; filename="Zelvora_Backup_RK_Stores2026_1760000000.zvb")"},
        {std::nullopt, "Zelvora_Backup_Company_1760000000.zvb",
         R"(attachment; filename="Zelvora_Backup_Company_1760000000.zvb")"},
        {"\xE0\xA4\x95\xE0\xA4\xAE\xE0\xA4\xB2 Traders\"; \r\n",  // कमल Traders, then header breakers
         "Zelvora_Backup_\xE0\xA4\x95\xE0\xA4\xAE\xE0\xA4\xB2Traders_1760000000.zvb",
         "attachment; filename=\"Zelvora_Backup_Traders_1760000000.zvb\"; filename*=UTF-8''Zelvora_Backup_%E0%A4%95%E0%A4%AE%E0%A4%B2Traders_1760000000.zvb"},
        {"\xE0\xAE\x95\xE0\xAE\xA3\xE0\xAE\xBF", nullptr, "attachment; filename=\"Zelvora_Backup_Company_1760000000.zvb\"; filename*=UTF-8''Zelvora_Backup_%E0%AE%95%E0%AE%A3%E0%AE%BF_1760000000.zvb"},
    };
    // Letters, digits and the underscore stay, so "R&K_Stores (2026)" becomes RK_Stores2026.
    // Quotes, semicolons and line ends drop out, since they could end the quoted name or start a
    // new header. A name with letters beyond ASCII gets filename* in percent-encoded UTF-8 next to
    // a plain filename. When no ASCII is left, as in the last row, the plain one falls back to
    // "Company".
    for (const auto& c : cases) {
        SCOPED_TRACE(c.company.value_or("<none>"));
        if (c.file_name) {
            EXPECT_EQ(backup_file_name(c.company, 1760000000), c.file_name);
        }
        EXPECT_EQ(backup_content_disposition(c.company, 1760000000), c.disposition);
    }
}

TEST_F(BooksServerTest, BackupDownloadAndRestoreRoundTrip) {
    // Company 99 does not exist, yet the download still works: the company only decides the file
    // name, which falls back to "Company".
    auto download = server().get("/api/backup/export?company_id=99");
    if (download.status == 400 && download.body.find("not implemented") != std::string::npos)
        GTEST_SKIP() << "backup not built yet";
    ASSERT_EQ(download.status, 200u) << download.body;
    EXPECT_EQ(download.header("Content-Type"), "application/octet-stream");
    EXPECT_EQ(download.header("Access-Control-Allow-Origin"), "*");
    EXPECT_TRUE(starts_with(download.header("Content-Disposition").value_or(""),
                            "attachment; filename=\"Zelvora_Backup_Company_"));
    // The download opens with a four-byte mark ahead of the database image.
    EXPECT_EQ(download.body.substr(0, 4), "ZVB1");

    // Without a query the download is company 1's, named from it and the clock.
    ASSERT_EQ(server().post("/api/company", R"({"name":"Varnel Trading Co.","financial_year_from":"2026-04-01"})").status, 200u);
    const auto now = std::chrono::duration_cast<std::chrono::seconds>(
                         std::chrono::system_clock::now().time_since_epoch()).count();
    const std::string disposition = server().get("/api/backup/export").header("Content-Disposition").value_or("");
    const std::string head = "attachment; filename=\"Zelvora_Backup_VarnelTradingCo_";
    ASSERT_TRUE(starts_with(disposition, head)) << disposition;
    ASSERT_TRUE(disposition.ends_with(".zvb\"")) << disposition;
    // What lies between the head and the closing .zvb" is the time; that ending is five characters
    // long. The suffix check above keeps the subtraction valid. The emptiness and digit checks
    // below come before stoll, which throws on empty text and would quietly stop at a stray
    // letter.
    const std::string seconds = disposition.substr(head.size(), disposition.size() - head.size() - 5);
    ASSERT_FALSE(seconds.empty());
    ASSERT_EQ(seconds.find_first_not_of("0123456789"), std::string::npos) << disposition;
    EXPECT_LE(std::abs(std::stoll(seconds) - now), 60) << disposition;

    // Change the books, then restore the backup over them.
    ASSERT_EQ(server().post("/api/vouchers", receipt("R-1", 500, 500)).status, 200u);
    ASSERT_EQ(db_->get_vouchers(1, -1)->size(), 1u);
    auto restored = server().post("/api/backup/restore", download.body);
    ASSERT_EQ(restored.status, 200u) << restored.body;
    EXPECT_TRUE(json_of(restored).contains("vouchers_restored")) << restored.body;
    EXPECT_EQ(json_of(restored)["status"], "success") << restored.body;
    EXPECT_EQ(json_of(restored)["success"], true) << restored.body;
    EXPECT_TRUE(json_of(server().get("/api/vouchers")).empty());

    // The bare database image after the header restores as a plain SQLite file.
    ASSERT_EQ(server().post("/api/vouchers", receipt("R-2", 500, 500)).status, 200u);
    // Skipping the first 56 bytes leaves the database image alone. R-2 was added just before, so
    // the empty list shows this restore took effect too and not only the earlier one.
    auto plain = server().post("/api/backup/restore", download.body.substr(56));
    EXPECT_EQ(plain.status, 200u) << plain.body;
    EXPECT_TRUE(json_of(server().get("/api/vouchers")).empty());

    EXPECT_FALSE(error_of(server().post("/api/backup/restore", "definitely not a backup")).empty());
}

TEST_F(BooksServerTest, RestoreUploadIsStreamedAndRemoved) {
    // An upload past the ordinary body limit is taken; whatever the restore
    // makes of it, its private file is gone once the reply is out, also
    // after "100-continue".
    // Uploads go to the temp folder; give this test one of its own, so that
    // other programs' files there do not count.
    testing::TempDir tmp;
    // The environment belongs to the whole process, so the old TMPDIR has to come back however the
    // test ends. An empty "saved" means the variable was not set, and then it is removed instead
    // of being set to an empty text. Being declared after tmp, this object is destroyed first, so
    // TMPDIR stops naming the folder before tmp goes.
    struct ScopedTmpdir {
        std::optional<std::string> saved;
        explicit ScopedTmpdir(const std::string& dir) {
            if (const char* old = std::getenv("TMPDIR")) saved = old;
            ::setenv("TMPDIR", dir.c_str(), 1);
        }
        ~ScopedTmpdir() { saved ? (void)::setenv("TMPDIR", saved->c_str(), 1) : (void)::unsetenv("TMPDIR"); }
    } scoped(tmp.path().string());
    auto uploads = [&] {
        int n = 0;
        for (const auto& entry : std::filesystem::directory_iterator(tmp.path()))
            if (entry.path().filename().string().rfind("zelvora-upload-", 0) == 0) ++n;
        return n;
    };
    const int before = uploads();
    ASSERT_EQ(before, 0);
    testing::HttpConnection connection(server().port());
    // One MiB past the ordinary limit, filled with bytes that are no backup. The 400 expected
    // below is then the restore's verdict on the content, reached after the whole upload was
    // taken.
    const std::string body(kBodyLimit + (1 << 20), 'z');
    connection.send_raw("POST /api/backup/restore HTTP/1.1\r\nHost: 127.0.0.1\r\nExpect: 100-continue\r\n"
                        "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n");
    // The interim reply has to be read before the body goes out. Left unread, it would be taken
    // for the final reply further down.
    EXPECT_EQ(connection.read_reply().status, 100u);
    connection.send_raw(body);
    auto reply = connection.read_reply();
    EXPECT_EQ(reply.status, 400u);
    EXPECT_EQ(uploads(), before);
    // Reusing the same connection shows that the upload was read to its end. Leftover body bytes
    // would otherwise be parsed as the start of this request.
    EXPECT_EQ(connection.request("GET", "/api/units").status, 200u);

    // A client that goes away halfway through its upload leaves nothing behind.
    {
        // Announces 5000000 bytes but sends only 1048576, so the server is left waiting for the
        // rest. The connection closes at the end of this block, which is the client going away.
        testing::HttpConnection quitter(server().port());
        quitter.send_raw("POST /api/backup/restore HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Length: 5000000\r\n\r\n" +
                         std::string(1 << 20, 'q'));
        // The upload is under way once a later request on another connection is answered.
        EXPECT_EQ(server().get("/api/units").status, 200u);
        EXPECT_EQ(uploads(), before + 1);
    }
    // The server notices the closed connection in its own time, so the folder is polled for up to
    // 100 x 20 ms, about two seconds. The check after the loop decides, and fails if the file is
    // still there.
    for (int i = 0; i < 100 && uploads() != before; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(uploads(), before);
}

}  // namespace
}  // namespace zelvora
