/*
 * Checks the exact text that records, doubles and generic JSON values are written as. The double
 * tests fix the layout and then prove that random values read back bit for bit. keys_of walks a
 * record with visit_fields, and split turns a word list into the vector it is compared with, which
 * pins the field order. to_json writes a record in that declared order, while to_value and
 * dump_json go through a generic object whose keys come out sorted by bytes.
 */
#include <gtest/gtest.h>

#include <charconv>
#include <cstring>
#include <cmath>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "models/json.h"
#include "models/json_writer.h"

namespace zelvora {
namespace {

// The digits are the fewest that read back to the same double, and the size picks the layout.
// Plain notation still holds at 1e-5 and 1.5e15, while 1e-6 and 1e16 use an exponent, with a plus
// sign when it is positive. Plain whole numbers get .0 so that they stay floating point when read
// again. The literal 9007199254740993.0 is 2^53 + 1, which no double can hold, so it is already
// ...992 before formatting.
TEST(FormatDouble, LaysOutShortestDigits) {
    struct Case {
        double value;
        const char* text;
    };
    const Case cases[] = {
        {0.0, "0.0"},
        {-0.0, "-0.0"},
        {5.0, "5.0"},
        {1500.0, "1500.0"},
        {0.1, "0.1"},
        {12.75, "12.75"},
        {-12.75, "-12.75"},
        {1e-5, "0.00001"},
        {1.5e-5, "0.000015"},
        {1e-6, "1e-6"},
        {0.0000015, "1.5e-6"},
        {1.5e-7, "1.5e-7"},
        {1e15, "1000000000000000.0"},
        {1.5e15, "1500000000000000.0"},
        {1e16, "1e+16"},
        {2.5e20, "2.5e+20"},
        {1e23, "1e+23"},
        {5e-324, "5e-324"},
        {std::numeric_limits<double>::max(), "1.7976931348623157e+308"},
        {0.1 + 0.2, "0.30000000000000004"},
        {123456.789, "123456.789"},
        {9007199254740993.0, "9007199254740992.0"},
        {std::nan(""), "null"},
        {std::numeric_limits<double>::infinity(), "null"},
        {-std::numeric_limits<double>::infinity(), "null"},
    };
    for (const auto& c : cases) EXPECT_EQ(format_double(c.value), c.text) << c.text;
}

// Random bit patterns reach subnormals, huge values and both signs far more evenly than a range of
// numbers would. The fixed seed makes a failure repeatable.
TEST(FormatDouble, RandomValuesReadBackExactly) {
    std::mt19937_64 rng(20261221);
    for (int i = 0; i < 200000; ++i) {
        uint64_t bits = rng();
        double value;
        // Copying the bytes is the defined way to view an integer's bits as a double; a pointer
        // cast would break the aliasing rules.
        std::memcpy(&value, &bits, sizeof value);
        // Patterns whose exponent bits are all ones are infinities or NaNs. They are written as
        // null and cannot read back, so they are left out; this is about one pattern in 2048.
        if (!std::isfinite(value)) continue;
        std::string text = format_double(value);
        // Without a point or an exponent the generic reader would take the text for an integer,
        // and the value would change its kind.
        ASSERT_TRUE(text.find('.') != std::string::npos || text.find('e') != std::string::npos) << text;
        double back = 0;
        auto res = std::from_chars(text.data(), text.data() + text.size(), back);
        // from_chars stops quietly at the first character it cannot use, so the end pointer has to
        // be checked to prove that the whole text was a number.
        ASSERT_EQ(res.ptr, text.data() + text.size()) << text;
        // Comparing bytes is stricter than ==, which would accept 0.0 for -0.0.
        ASSERT_EQ(std::memcmp(&back, &value, sizeof value), 0) << text;
        // Also through our own reader, as a double field of a record.
        auto item = from_json<StockItem>("{\"gst_rate\":" + text + "}");
        ASSERT_TRUE(item.ok()) << item.error();
        ASSERT_EQ(std::memcmp(&item->gst_rate, &value, sizeof value), 0) << text;
    }
}

TEST(WriteText, EscapesOnlyWhatJsonRequires) {
    Unit u;
    u.symbol = std::string("a\"b\\c/d\b\f\n\r\t\x1b\x7f", 14) + std::string(1, '\0') + "\u20b9";
    u.formal_name = "\xff\xfe not UTF-8";  // bytes pass through, writing never fails
    EXPECT_EQ(to_json(u),
              "{\"id\":0,\"company_id\":0,\"symbol\":\"a\\\"b\\\\c/d\\b\\f\\n\\r\\t\\u001b\x7f\\u0000\u20b9\","
              "\"formal_name\":\"\xff\xfe not UTF-8\",\"uqc\":\"\",\"decimal_places\":0}");
    // 0xC3 opens a two-byte UTF-8 sequence, but 0x28 is no continuation byte, so this string is
    // malformed. It shows that the generic writer passes such bytes on just as the record writer
    // does.
    JsonValue v = {{"k", "\xc3\x28"}};
    EXPECT_EQ(dump_json(v), "{\"k\":\"\xc3\x28\"}");
}

// Collects the names that visit_fields reports, in its order. The lambda takes auto& because the
// fields differ in type, and it ignores their values. emplace_back is needed because a string is
// built from a string_view only by an explicit conversion.
template <class R>
std::vector<std::string> keys_of() {
    std::vector<std::string> keys;
    R record{};
    visit_fields(record, [&](std::string_view name, auto&) { keys.emplace_back(name); });
    return keys;
}

// Splits at single spaces, so two in a row, or one at the end, would yield an empty word and fail
// a comparison. The long lists below therefore end each literal but the last with one space, which
// keeps the joined words apart.
std::vector<std::string> split(const std::string& s) {
    std::vector<std::string> out;
    size_t start = 0;
    while (start <= s.size()) {
        size_t end = s.find(' ', start);
        // The last word has no space after it. Its end becomes s.size(), which sets start to
        // size() + 1 and ends the loop.
        if (end == std::string::npos) end = s.size();
        out.push_back(s.substr(start, end - start));
        start = end + 1;
    }
    return out;
}

// Order is part of the format: to_json writes fields in this order and the array form of from_json
// assigns elements by it. Comparing whole vectors catches a missing, added, renamed or moved
// field. A change to a record therefore needs its list here changed too.
TEST(FieldOrder, MatchesTheDeclaredMemberOrder) {
    EXPECT_EQ(keys_of<Company>(), split("id name financial_year_from books_from state state_code pincode "
                                        "gstin pan currency_symbol phone email"));
    EXPECT_EQ(keys_of<AccountGroup>(), split("id company_id name parent_id nature is_primary"));
    EXPECT_EQ(keys_of<Unit>(), split("id company_id symbol formal_name uqc decimal_places"));
    // Ledger puts pan before gstin, while Company has them the other way round, so one list cannot
    // be copied from the other.
    EXPECT_EQ(keys_of<Ledger>(), split("id company_id name group_id group_name opening_balance is_debit "
                                       "address state state_code pincode pan gstin registration_type "
                                       "bank_name account_no ifsc_code credit_period_days credit_limit"));
    EXPECT_EQ(keys_of<StockItem>(), split("id company_id name stock_group_id unit_id unit_symbol hsn_sac "
                                          "taxability gst_rate opening_qty opening_rate opening_val"));
    EXPECT_EQ(keys_of<Godown>(), split("id company_id name address"));
    EXPECT_EQ(keys_of<CostCentre>(), split("id company_id name category"));
    // The array form puts entries twelfth and inventory thirteenth, so a new field before them
    // would shift both for positional input.
    EXPECT_EQ(keys_of<Voucher>(), split("id company_id voucher_type voucher_number date party_ledger_id "
                                        "party_ledger_name narration place_of_supply is_invoice "
                                        "total_amount entries inventory"));
    EXPECT_EQ(keys_of<VoucherEntry>(), split("id ledger_id ledger_name amount is_debit bill_ref_type "
                                             "bill_ref_no bank_date cost_centre_id cost_centre_name"));
    EXPECT_EQ(keys_of<InventoryEntry>(), split("id stock_item_id item_name hsn_sac quantity rate amount "
                                               "discount_pct gst_rate godown_id godown_name batch_no "
                                               "mfg_date expiry_date"));
    EXPECT_EQ(keys_of<TrialBalanceRow>(), split("group_name ledger_name debit credit"));
    // Nested lists and records count as one name: rows appears here, but the fields of its
    // elements do not, because keys_of does not descend into values.
    EXPECT_EQ(keys_of<TrialBalanceReport>(), split("rows total_debit total_credit is_balanced"));
    EXPECT_EQ(keys_of<PnLReport>(), split("opening_stock purchases direct_expenses sales closing_stock "
                                          "direct_incomes gross_profit indirect_expenses indirect_incomes "
                                          "net_profit"));
    EXPECT_EQ(keys_of<BalanceSheetReport>(),
              split("capital_account loans_liability current_liabilities profit_and_loss total_liabilities "
                    "fixed_assets investments current_assets total_assets difference"));
    EXPECT_EQ(keys_of<CashFlowReport>(),
              split("opening_cash_bank cash_inflow cash_outflow net_cash_flow closing_cash_bank"));
    EXPECT_EQ(keys_of<RatioAnalysisReport>(),
              split("current_ratio quick_ratio debt_equity_ratio gross_profit_pct net_profit_pct "
                    "working_capital return_on_capital_employed_pct total_sales total_purchases "
                    "inventory_turnover_ratio"));
    EXPECT_EQ(keys_of<OutstandingBill>(),
              split("id party_name group_name voucher_number date amount bill_type"));
    EXPECT_EQ(keys_of<OutstandingReport>(), split("receivables payables total_receivable total_payable"));
    EXPECT_EQ(keys_of<AgeingBucket>(), split("days_0_30 days_31_60 days_61_90 days_over_90 total"));
    EXPECT_EQ(keys_of<AgeingBillDetail>(),
              split("voucher_number party_name date bill_type amount age_in_days bucket"));
    EXPECT_EQ(keys_of<AgeingAnalysisReport>(), split("receivables_ageing payables_ageing bill_details"));
    EXPECT_EQ(keys_of<DayBookItem>(),
              split("id date voucher_type voucher_number party_name amount narration"));
    EXPECT_EQ(keys_of<AuditTrailRecord>(), split("id timestamp action voucher_id voucher_type "
                                                 "voucher_number amount user details"));
    EXPECT_EQ(keys_of<StockSummaryRow>(), split("item_name hsn_sac unit opening_qty inward_qty outward_qty "
                                                "closing_qty closing_val"));
    EXPECT_EQ(keys_of<MonthlyTrendPoint>(), split("month count amount"));
    EXPECT_EQ(keys_of<CashInOutSummary>(), split("net_flow inflow outflow"));
    EXPECT_EQ(keys_of<TradingDetailsSummary>(),
              split("gross_profit_loss net_profit_loss sales_accounts purchase_accounts"));
    EXPECT_EQ(keys_of<AssetsLiabilitiesSummary>(),
              split("current_assets current_liabilities working_capital"));
    EXPECT_EQ(keys_of<ReceivablesPayablesSummary>(),
              split("total_receivables overdue_receivables total_payables overdue_payables"));
    // This record and TopLedgerRow below have the same keys in the same order, which is why a
    // later test can expect equal text from both.
    EXPECT_EQ(keys_of<CashBankAccountRow>(), split("name group_name balance is_debit"));
    EXPECT_EQ(keys_of<TopLedgerRow>(), split("name group_name balance is_debit"));
    EXPECT_EQ(keys_of<DashboardRatios>(),
              split("inventory_turnover debt_equity_ratio receivable_turnover_days return_on_investment "
                    "current_ratio quick_ratio gp_ratio np_ratio"));
    EXPECT_EQ(keys_of<InventoryDashboardSummary>(),
              split("closing_stock_value total_items_count total_quantity"));
    EXPECT_EQ(keys_of<DashboardReport>(),
              split("period sales_trend purchase_trend cash_in_out trading_details assets_liabilities "
                    "receivables_payables cash_bank_accounts top_ledgers accounting_ratios "
                    "inventory_details"));
    EXPECT_EQ(keys_of<BrsEntry>(), split("id voucher_id voucher_number voucher_type date party_name "
                                         "amount is_debit bank_date is_reconciled"));
    EXPECT_EQ(keys_of<BrsReport>(), split("bank_name balance_as_per_company_books "
                                          "amounts_not_reflected_in_bank balance_as_per_bank entries"));
    EXPECT_EQ(keys_of<CompanyStats>(),
              split("cash_in_hand bank_balance total_debtors total_creditors last_voucher_date"));
}

// No field is dropped for being empty. An unset optional becomes null, an unset plain string
// becomes "", and a double keeps its fraction, so 5000 is written as 5000.0 while the integer 30
// stays bare.
TEST(WriteRecord, EveryMemberPresentWithItsKindsForm) {
    Ledger l;
    l.id = 7;
    l.company_id = 1;
    l.name = "Cash";
    l.group_id = -3;
    l.opening_balance = 5000;
    l.is_debit = true;
    l.gstin = "07AAAAA0000A1Z5";
    l.credit_period_days = 30;
    EXPECT_EQ(to_json(l),
              "{\"id\":7,\"company_id\":1,\"name\":\"Cash\",\"group_id\":-3,\"group_name\":null,"
              "\"opening_balance\":5000.0,\"is_debit\":true,\"address\":null,\"state\":null,"
              "\"state_code\":null,\"pincode\":null,\"pan\":null,\"gstin\":\"07AAAAA0000A1Z5\","
              "\"registration_type\":\"\",\"bank_name\":null,\"account_no\":null,\"ifsc_code\":null,"
              "\"credit_period_days\":30,\"credit_limit\":0.0}");

    // The braces fill members by position; std::nullopt is the parent_id, which is then written as
    // null.
    AccountGroup g{1, 1, "Capital Account", std::nullopt, "Liabilities", true};
    Unit u{2, 1, "Nos", "Numbers", "NOS", 2};
    EXPECT_EQ(to_json(std::vector<AccountGroup>{g}),
              "[{\"id\":1,\"company_id\":1,\"name\":\"Capital Account\",\"parent_id\":null,"
              "\"nature\":\"Liabilities\",\"is_primary\":true}]");
    const std::string unit = "{\"id\":2,\"company_id\":1,\"symbol\":\"Nos\",\"formal_name\":\"Numbers\","
                             "\"uqc\":\"NOS\",\"decimal_places\":2}";
    // Two copies show that a comma goes between elements and none after the last.
    EXPECT_EQ(to_json(std::vector<Unit>{u, u}), "[" + unit + "," + unit + "]");
    EXPECT_EQ(to_json(std::vector<Ledger>{}), "[]");

    // The most negative i64 has no positive counterpart, so a writer that negated first and then
    // printed digits would overflow here. The nulls in the output have two causes: voucher_id is
    // an unset optional, while amount is a NaN.
    AuditTrailRecord a;
    a.id = std::numeric_limits<int64_t>::min();
    a.amount = std::nan("");
    EXPECT_EQ(to_json(a),
              "{\"id\":-9223372036854775808,\"timestamp\":\"\",\"action\":\"\",\"voucher_id\":null,"
              "\"voucher_type\":\"\",\"voucher_number\":\"\",\"amount\":null,\"user\":\"\",\"details\":\"\"}");
}

TEST(WriteRecord, NestedRecordsAndLists) {
    TrialBalanceReport empty;
    empty.is_balanced = true;
    EXPECT_EQ(to_json(empty), "{\"rows\":[],\"total_debit\":0.0,\"total_credit\":0.0,\"is_balanced\":true}");

    // The two buckets are records held by value, so an untouched report still writes them in full
    // with zeros. Only the list of bills comes out empty.
    AgeingAnalysisReport ageing;
    const std::string bucket =
        "{\"days_0_30\":0.0,\"days_31_60\":0.0,\"days_61_90\":0.0,\"days_over_90\":0.0,\"total\":0.0}";
    EXPECT_EQ(to_json(ageing), "{\"receivables_ageing\":" + bucket + ",\"payables_ageing\":" + bucket +
                                   ",\"bill_details\":[]}");

    Voucher v;
    v.id = 4;
    // The values follow the field order of VoucherEntry, and the last three unset ones are
    // bank_date, cost_centre_id and cost_centre_name.
    v.entries.push_back(VoucherEntry{std::nullopt, 9, "Sales", 100.5, false, "New Ref", "S/1",
                                     std::nullopt, std::nullopt, std::nullopt});
    EXPECT_EQ(to_json(v),
              "{\"id\":4,\"company_id\":0,\"voucher_type\":\"\",\"voucher_number\":\"\",\"date\":\"\","
              "\"party_ledger_id\":null,\"party_ledger_name\":null,\"narration\":null,"
              "\"place_of_supply\":null,\"is_invoice\":false,\"total_amount\":0.0,\"entries\":[{\"id\":null,"
              "\"ledger_id\":9,\"ledger_name\":\"Sales\",\"amount\":100.5,\"is_debit\":false,"
              "\"bill_ref_type\":\"New Ref\",\"bill_ref_no\":\"S/1\",\"bank_date\":null,"
              "\"cost_centre_id\":null,\"cost_centre_name\":null}],\"inventory\":[]}");

    // Two separate types with equal fields must give equal text, which holds only if the type's
    // name leaves no trace in the output.
    CashBankAccountRow c{"HDFC", "Bank Accounts", 10.0, true};
    TopLedgerRow t{"HDFC", "Bank Accounts", 10.0, true};
    EXPECT_EQ(to_json(c), to_json(t));
}

TEST(GenericValue, ObjectsWriteInByteOrderAndRecordsTakeThatOrder) {
    // Keys are sorted by byte value, not by insertion or alphabet: Z is 0x5A, the underscore 0x5F
    // and small letters start at 0x61, so Zed comes before _x and _x before big. Assigning status
    // again replaces its value and adds no second key.
    JsonValue v = JsonValue::object();
    v["status"] = "ok";
    v["id"] = 3;
    v["foreign_key_violations"] = JsonValue::array();
    v["Zed"] = 1.0;
    v["_x"] = -0.0;
    v["big"] = std::numeric_limits<uint64_t>::max();
    v["nan"] = std::nan("");
    v["status"] = "replaced";
    EXPECT_EQ(dump_json(v),
              "{\"Zed\":1.0,\"_x\":-0.0,\"big\":18446744073709551615,\"foreign_key_violations\":[],"
              "\"id\":3,\"nan\":null,\"status\":\"replaced\"}");

    Company c;
    c.id = 1;
    c.name = "Acme";
    c.email = "a@b.in";
    // to_value turns the record into a generic object, so its fields lose their declared order and
    // are sorted too: books_from comes first and id sits in the middle. The substr check below
    // shows that to_json on the same record still starts with id.
    JsonValue reply = {{"status", "updated"}, {"company", to_value(c)}};
    EXPECT_EQ(dump_json(reply),
              "{\"company\":{\"books_from\":\"\",\"currency_symbol\":\"\",\"email\":\"a@b.in\","
              "\"financial_year_from\":\"\",\"gstin\":\"\",\"id\":1,\"name\":\"Acme\",\"pan\":\"\","
              "\"phone\":\"\",\"pincode\":\"\",\"state\":\"\",\"state_code\":\"\"},\"status\":\"updated\"}");
    EXPECT_EQ(to_json(c).substr(0, 7), "{\"id\":1");

    StockItem s;
    s.gst_rate = std::numeric_limits<double>::infinity();
    // The infinity is already null inside the generic value, before anything is written, so code
    // that inspects the field must expect null as well as a number.
    JsonValue sv = to_value(s);
    EXPECT_TRUE(sv["gst_rate"].is_null());
    EXPECT_TRUE(sv["id"].is_number_integer());
    // A list of records becomes an array of objects, and an empty list inside one stays an array
    // instead of turning into null.
    EXPECT_TRUE(to_value(std::vector<Voucher>{Voucher{}})[0]["entries"].is_array());
}

TEST(GenericValue, PrettyForm) {
    // The braces take two meanings: a list of pairs that start with a string becomes an object,
    // while {1, 2.5, ...} becomes an array. The keys are given as b, a, c but written in sorted
    // order.
    JsonValue v = {{"b", {1, 2.5, JsonValue::object()}}, {"a", JsonValue::array()}, {"c", {{"d", nullptr}}}};
    EXPECT_EQ(dump_json_pretty(v),
              "{\n  \"a\": [],\n  \"b\": [\n    1,\n    2.5,\n    {}\n  ],\n  \"c\": {\n    \"d\": null\n  }\n}");
    // Empty containers stay on one line, even at the top level, and a bare string is written
    // without any layout.
    EXPECT_EQ(dump_json_pretty(JsonValue::object()), "{}");
    EXPECT_EQ(dump_json_pretty(JsonValue("x")), "\"x\"");
    // The record form indents in the same way but keeps the declared order: net_flow stays first,
    // where sorting would have put inflow.
    EXPECT_EQ(record_to_json_pretty(CashInOutSummary{1, 2, 3}),
              "{\n  \"net_flow\": 1.0,\n  \"inflow\": 2.0,\n  \"outflow\": 3.0\n}");
}

}  // namespace
}  // namespace zelvora
