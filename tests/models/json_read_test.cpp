/*
 * Pins how JSON text becomes records and is written back, down to the wording and column of
 * failures. from_json fills a struct from an object or from an array in field order, to_json
 * writes it, and parse_json gives a generic value under other rules for repeated keys and depth.
 * read_error turns the outcome of a read into a string, which the ErrorCase tables compare with
 * exact messages. RandomRecords draws records from a seeded generator, which are written, read and
 * written again to show that nothing is lost.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <string>

#include "models/json.h"

namespace zelvora {
namespace {

// Gives the outcome of a read as one string. A success comes back as "ok: " plus the record, so a
// row that expects a failure then mismatches and the log shows what was accepted.
template <class R>
std::string read_error(std::string_view text) {
    auto r = from_json<R>(text);
    return r.ok() ? "ok: " + to_json(*r) : r.error();
}

// The text is measured as a C string when it becomes a string_view, so an input with a raw NUL
// byte cannot be put in these tables.
struct ErrorCase {
    const char* text;
    const char* message;
};

TEST(ReadRecord, FailuresNameTheFaultAndItsPosition) {
    // A byte order mark is not skipped: its first byte is reported as a bad value at column 1.
    const std::string bom = "\xEF\xBB\xBF{}";
    EXPECT_EQ(read_error<Ledger>(""), "EOF while parsing a value at line 1 column 0");
    EXPECT_EQ(read_error<Ledger>("  "), "EOF while parsing a value at line 1 column 2");
    EXPECT_EQ(read_error<Ledger>(bom), "expected value at line 1 column 1");

    // Columns start at 1. In {"name":"a","name":"b"} the second key spans 13 to 18, and its
    // closing quote gives column 18. A list or map where a scalar belongs is reported one place
    // before its bracket: in {"name":[1]} the bracket is at 9 and the message says 8. Where the
    // input runs out, the column is the last character present, so {"id":1 gives 7.
    const ErrorCase cases[] = {
        // Duplicates: fail at the repeated key, before its value is read.
        {R"({"name":"a","name":"b"})", "duplicate field `name` at line 1 column 18"},
        {R"({"name":"a","name":"a"})", "duplicate field `name` at line 1 column 18"},
        {R"({"gstin":null,"gstin":"x"})", "duplicate field `gstin` at line 1 column 21"},
        {R"({"name":"a","name":})", "duplicate field `name` at line 1 column 18"},
        // Wrong kinds, reported at the last byte of the offending value.
        {R"({"group_id":true})", "invalid type: boolean `true`, expected i64 at line 1 column 16"},
        {R"({"group_id":null})", "invalid type: null, expected i64 at line 1 column 16"},
        {R"({"opening_balance":"5"})", "invalid type: string \"5\", expected f64 at line 1 column 22"},
        {R"({"credit_period_days":30.5})",
         "invalid type: floating point `30.5`, expected i32 at line 1 column 26"},
        {R"({"name":5})", "invalid type: integer `5`, expected a string at line 1 column 9"},
        {R"({"gstin":5})", "invalid type: integer `5`, expected a string at line 1 column 10"},
        {R"({"is_debit":1})", "invalid type: integer `1`, expected a boolean at line 1 column 13"},
        {R"({"name":[1]})", "invalid type: sequence, expected a string at line 1 column 8"},
        {R"({"name":{"a":1}})", "invalid type: map, expected a string at line 1 column 8"},
        {R"({"id":"a\"b\n\u0001"})",
         "invalid type: string \"a\\\"b\\n\\u{1}\", expected i64 at line 1 column 20"},
        {"{\n  \"id\": true\n}", "invalid type: boolean `true`, expected i64 at line 2 column 12"},
        // Whole record of the wrong kind.
        {"5", "invalid type: integer `5`, expected struct Ledger at line 1 column 1"},
        {"null", "invalid type: null, expected struct Ledger at line 1 column 4"},
        {"x", "expected value at line 1 column 1"},
        // Syntax.
        {R"({"id":1} x)", "trailing characters at line 1 column 10"},
        {R"({"id":1},)", "trailing characters at line 1 column 9"},
        {R"({"id":1,})", "trailing comma at line 1 column 9"},
        {R"({"id":1 "name":"x"})", "expected `,` or `}` at line 1 column 9"},
        {R"({"id" 1})", "expected `:` at line 1 column 7"},
        {R"({id:1})", "key must be a string at line 1 column 2"},
        {R"({,"id":1})", "key must be a string at line 1 column 2"},
        {R"({"id":1)", "EOF while parsing an object at line 1 column 7"},
        {R"({"id":1,)", "EOF while parsing a value at line 1 column 8"},
        {R"({"id":)", "EOF while parsing a value at line 1 column 6"},
        {R"({"id")", "EOF while parsing an object at line 1 column 5"},
        {R"({"name":"ab)", "EOF while parsing a string at line 1 column 11"},
        {R"({"x":tru})", "expected ident at line 1 column 9"},
        {R"({"is_debit":fals)", "EOF while parsing a value at line 1 column 16"},
        {R"({"x":01})", "invalid number at line 1 column 7"},
        {R"({"x":-})", "invalid number at line 1 column 7"},
        {R"({"x":1.})", "invalid number at line 1 column 8"},
        {R"({"x":1e})", "invalid number at line 1 column 8"},
        {R"({"x":1e+})", "invalid number at line 1 column 9"},
        {R"({"id":-)", "EOF while parsing a value at line 1 column 7"},
        {R"({"opening_balance":1e400})", "number out of range at line 1 column 24"},
        {R"({"opening_balance":-1e400})", "number out of range at line 1 column 25"},
        {R"({"name":"a\qb"})", "invalid escape at line 1 column 12"},
        {R"({"name":"\u12G4"})", "invalid escape at line 1 column 14"},
        {R"({"name":"\u12)", "EOF while parsing a string at line 1 column 13"},
        {R"({"name":"\uDC00"})", "invalid unicode code point at line 1 column 15"},
        {R"({"name":"\uD800x"})", "unexpected end of hex escape at line 1 column 16"},
        {R"({"name":"\uD800\u0041"})", "lone leading surrogate in hex escape at line 1 column 21"},
        {"{\"name\":\"a\tb\"}", "control character (\\u0000-\\u001F) found while parsing a string at line 1 column 11"},
        // Undeclared values are skipped but must be well-formed.
        {R"({"zzz":[{"a":tru}]})", "expected ident at line 1 column 17"},
        {R"({"x":[1,2})", "expected `,` or `]` at line 1 column 10"},
        {R"({"x":[1,]})", "trailing comma at line 1 column 9"},
        {R"({"x":{"a":1,}})", "trailing comma at line 1 column 13"},
        {R"({"x":{"a" 1}})", "expected `:` at line 1 column 11"},
        {R"({"x":{1:1}})", "key must be a string at line 1 column 7"},
        {R"({"x":[)", "EOF while parsing a list at line 1 column 6"},
        {R"({"x":"\z"})", "invalid escape at line 1 column 8"},
        // Array form.
        {R"([1,1,"n",])", "trailing comma at line 1 column 10"},
        {R"([1 2])", "expected `,` or `]` at line 1 column 4"},
        {R"([1,)", "EOF while parsing a value at line 1 column 3"},
        {R"([1)", "EOF while parsing a list at line 1 column 2"},
    };
    // The input is streamed because several rows expect similar messages, and the text tells which
    // row failed.
    for (const auto& c : cases) EXPECT_EQ(read_error<Ledger>(c.text), c.message) << c.text;

    // Whitespace after the closing brace, line breaks included, does not count as trailing
    // characters.
    EXPECT_TRUE(from_json<Ledger>("{\"id\":1}\n \r\n\t").ok());
    // The comma-first case: ',' is no value of an integer field.
    EXPECT_EQ(read_error<Ledger>("[,1]"), "expected value at line 1 column 2");
}

// An integer field goes by how the number is spelled, not by its value: 1.0 and 1e3 are refused
// although both are whole, and -0 is refused because it reads as the floating point -0.0.
TEST(ReadRecord, IntegerFieldsAcceptOnlyIntegersInRange) {
    // The wording shows which type the number landed in. 9223372036854775808 is one above the
    // int64_t maximum but fits uint64_t, so it is an integer with an invalid value;
    // 18446744073709551616 is 2^64, fits neither and becomes floating point. Below the int64_t
    // minimum there is no wider integer, so -9223372036854775809 is floating point at once. An i32
    // field follows the same steps, which is why 2147483648 is still called an integer there.
    const ErrorCase cases[] = {
        {R"({"id":1.0})", "invalid type: floating point `1.0`, expected i64 at line 1 column 9"},
        {R"({"id":1e3})", "invalid type: floating point `1000.0`, expected i64 at line 1 column 9"},
        {R"({"id":-0})", "invalid type: floating point `-0.0`, expected i64 at line 1 column 8"},
        {R"({"id":"5"})", "invalid type: string \"5\", expected i64 at line 1 column 9"},
        {R"({"id":true})", "invalid type: boolean `true`, expected i64 at line 1 column 10"},
        {R"({"id":9223372036854775808})",
         "invalid value: integer `9223372036854775808`, expected i64 at line 1 column 25"},
        {R"({"id":18446744073709551615})",
         "invalid value: integer `18446744073709551615`, expected i64 at line 1 column 26"},
        {R"({"id":18446744073709551616})",
         "invalid type: floating point `1.8446744073709552e+19`, expected i64 at line 1 column 26"},
        {R"({"id":-9223372036854775809})",
         "invalid type: floating point `-9.223372036854776e+18`, expected i64 at line 1 column 26"},
        {R"({"credit_period_days":2147483648})",
         "invalid value: integer `2147483648`, expected i32 at line 1 column 32"},
        {R"({"credit_period_days":-2147483649})",
         "invalid value: integer `-2147483649`, expected i32 at line 1 column 33"},
        {R"({"credit_period_days":-9223372036854775809})",
         "invalid type: floating point `-9.223372036854776e+18`, expected i32 at line 1 column 42"},
    };
    for (const auto& c : cases) EXPECT_EQ(read_error<Ledger>(c.text), c.message) << c.text;

    // The limits themselves must pass; they lie one step inside the refused values above, for both
    // widths.
    auto max = from_json<Ledger>(R"({"id":9223372036854775807,"group_id":-9223372036854775808,)"
                                 R"("credit_period_days":2147483647})");
    ASSERT_TRUE(max.ok()) << max.error();
    EXPECT_EQ(max->id, std::numeric_limits<int64_t>::max());
    EXPECT_EQ(max->group_id, std::numeric_limits<int64_t>::min());
    EXPECT_EQ(max->credit_period_days, 2147483647);
    auto min = from_json<Ledger>(R"({"credit_period_days":-2147483648})");
    ASSERT_TRUE(min.ok());
    EXPECT_EQ(min->credit_period_days, std::numeric_limits<int32_t>::min());
}

TEST(ReadRecord, DoubleFieldsAcceptAnyNumber) {
    struct Case {
        const char* number;
        double value;
    };
    // Underflow gives a zero that keeps its sign, so 1e-400 reads as 0.0 and -1e-400 as -0.0,
    // whereas overflow such as 1e400 is an error. An integer beyond 64 bits is fine here, since
    // the field is a double.
    const Case cases[] = {
        {"5", 5.0},
        {"-0", -0.0},
        {"0.5e1", 5.0},
        {"1E-2", 0.01},
        {"18446744073709551616", 18446744073709551616.0},
        {"-9223372036854775808", -9223372036854775808.0},
        {"5e-324", 5e-324},
        {"1e-400", 0.0},
        {"-1e-400", -0.0},
        {"1.7976931348623157e308", std::numeric_limits<double>::max()},
        {"123456789012345678901234567890", 1.2345678901234568e29},
    };
    for (const auto& c : cases) {
        // gst_rate is not a money field, so figures such as 5e-324 arrive unrounded; a money field
        // would bring them to two decimals.
        auto r = from_json<StockItem>(std::string("{\"gst_rate\":") + c.number + "}");
        ASSERT_TRUE(r.ok()) << c.number << ": " << r.error();
        EXPECT_EQ(r->gst_rate, c.value) << c.number;
        // 0.0 == -0.0 holds, so the sign bit has to be compared on its own.
        EXPECT_EQ(std::signbit(r->gst_rate), std::signbit(c.value)) << c.number;
    }
    auto ledger = from_json<Ledger>(R"({"credit_limit":50000})");
    ASSERT_TRUE(ledger.ok());
    // A whole double keeps its .0 when written. The brace in the search text also pins
    // credit_limit as the last field.
    EXPECT_NE(to_json(*ledger).find("\"credit_limit\":50000.0}"), std::string::npos);
    // A non-finite double is written as null, which a plain double field refuses.
    StockItem item;
    // opening_val is the last field written, so its null ends one place before the closing brace;
    // hence size() - 1 as the expected column.
    item.opening_val = std::nan("");
    const std::string written = to_json(item);
    EXPECT_EQ(read_error<StockItem>(written), "invalid type: null, expected f64 at line 1 column " +
                                                  std::to_string(written.size() - 1));
}

TEST(ReadRecord, ZeroValuesAndBothForms) {
    // An empty object and an empty array both leave the record at its defaults. Comparing the
    // written text covers the whole record without an operator== for it.
    for (const char* text : {"{}", "[]", " \n{ }\r\n\t", "[ ]"}) {
        auto l = from_json<Ledger>(text);
        ASSERT_TRUE(l.ok()) << text;
        EXPECT_EQ(to_json(*l), to_json(Ledger{})) << text;
        auto v = from_json<Voucher>(text);
        ASSERT_TRUE(v.ok()) << text;
        EXPECT_EQ(to_json(*v), to_json(Voucher{})) << text;
    }
    // Array elements fill the fields in order, here id, company_id and name; a short array leaves
    // the rest at their defaults.
    auto l = from_json<Ledger>(R"([1, 1, "Acme"])");
    ASSERT_TRUE(l.ok()) << l.error();
    Ledger expected;
    expected.id = 1;
    expected.company_id = 1;
    expected.name = "Acme";
    EXPECT_EQ(to_json(*l), to_json(expected));

    auto g = from_json<Godown>(R"([5,2,"Main",null])");
    ASSERT_TRUE(g.ok()) << g.error();
    EXPECT_EQ(g->id, 5);
    EXPECT_FALSE(g->address.has_value());
    // Godown ends at its fourth field, so a fifth element is reported as trailing characters at
    // its own position, column 15. A comma directly before the bracket still counts as a trailing
    // comma.
    EXPECT_EQ(read_error<Godown>(R"([1,1,"n",null,5])"), "trailing characters at line 1 column 15");
    EXPECT_EQ(read_error<Godown>(R"([1,1,"n",null,])"), "trailing comma at line 1 column 15");
    EXPECT_EQ(read_error<Godown>(R"([1,1,"n",null)"), "EOF while parsing a list at line 1 column 13");
    EXPECT_EQ(read_error<Godown>(R"([1,1,"n",null] x)"), "trailing characters at line 1 column 16");

    // A voucher in array form: the twelfth element is its entries.
    auto v = from_json<Voucher>(R"([null,1,"Sales","S1","2026-04-01",null,null,null,null,true,10,[[null,3]]])");
    // Elements 6 to 9 are optional fields given as null, 10 is the flag and 11 the total. The
    // inner [null,3] is itself an entry in array form: a null id, then ledger_id 3. Inventory
    // would be the thirteenth element; left out, it stays empty.
    ASSERT_TRUE(v.ok()) << v.error();
    ASSERT_EQ(v->entries.size(), 1u);
    EXPECT_EQ(v->entries[0].ledger_id, 3);
    EXPECT_TRUE(v->inventory.empty());
}

TEST(ReadRecord, KeysMatchExactlyAndUndeclaredKeysAreSkipped) {
    auto l = from_json<Ledger>(R"({"Name":"x","n\u0061me":"Cash","zz":1,"zz":[{"a":[true,null,"\n"]}],"name ":2})");
    ASSERT_TRUE(l.ok()) << l.error();
    EXPECT_EQ(l->name, "Cash");

    // The ledger body the page's form sends.
    auto page = from_json<Ledger>(
        R"({"company_id":1,"name":"Ravi Traders","group_id":26,"opening_balance":0,"is_debit":true,)"
        R"("gstin":"07ABCDE1234F1Z5","state":"Delhi","state_code":"07","registration_type":"Regular",)"
        R"("credit_period_days":30,"credit_limit":50000})");
    ASSERT_TRUE(page.ok()) << page.error();
    // The body carries no id, so it stays 0, and the optional fields it leaves out stay unset
    // instead of becoming empty strings.
    EXPECT_EQ(page->id, 0);
    EXPECT_FALSE(page->group_name || page->address || page->pincode || page->pan || page->bank_name ||
                 page->account_no || page->ifsc_code);
    EXPECT_EQ(page->credit_period_days, 30);
    EXPECT_EQ(page->credit_limit, 50000.0);

    // company_id is not a field of Company, so it is skipped and does not reappear in the output.
    // The expected text also fixes the order of the keys.
    auto c = from_json<Company>(R"({"name":"Acme","company_id":9})");
    ASSERT_TRUE(c.ok());
    EXPECT_EQ(to_json(*c), R"({"id":0,"name":"Acme","financial_year_from":"","books_from":"","state":"",)"
                           R"("state_code":"","pincode":"","gstin":"","pan":"","currency_symbol":"",)"
                           R"("phone":"","email":""})");
    // gstin is a plain string in Company, so null is refused; in Ledger it is optional and takes
    // null.
    EXPECT_EQ(read_error<Company>(R"({"gstin":null})"),
              "invalid type: null, expected a string at line 1 column 13");
    EXPECT_EQ(read_error<Company>(R"("x")"), "invalid type: string \"x\", expected struct Company at line 1 column 3");
    // A null counts as having set the field, so the second id is still a duplicate.
    EXPECT_EQ(read_error<CostCentre>(R"({"id":null,"id":1})"), "duplicate field `id` at line 1 column 15");

    auto cc = from_json<CostCentre>(R"({"name":"North"})");
    ASSERT_TRUE(cc.ok());
    // An unset optional is written as null, not left out.
    EXPECT_EQ(to_json(*cc), R"({"id":null,"company_id":0,"name":"North","category":""})");
}

TEST(ReadRecord, StringsResolveEscapes) {
    auto l = from_json<Ledger>(R"({"name":"a\u0000b\"\\\/\b\f\n\r\t\u20B9\ud83d\ude00","address":"\u00e9"})");
    ASSERT_TRUE(l.ok()) << l.error();
    // The length is passed because the NUL at index 1 would end a C string. It is made up of 11
    // one-byte characters, 3 bytes for U+20B9 and 4 for U+1F600, 18 in total.
    EXPECT_EQ(l->name, std::string("a\0b\"\\/\b\f\n\r\t\u20b9\U0001F600", 18));
    EXPECT_EQ(*l->address, "\u00e9");
    // Writing does not mirror the input: the slash comes back unescaped and the last two
    // characters as raw UTF-8, while NUL and the other control characters stay escaped.
    const std::string prefix = R"({"id":0,"company_id":0,"name":"a\u0000b\"\\/\b\f\n\r\t)"
                               "\u20b9\U0001F600\",";
    EXPECT_EQ(to_json(*l).substr(0, prefix.size()), prefix);
}

TEST(ReadVoucher, ListsAndTheirElements) {
    // Object and array forms may be mixed in one list. [null,9,null,180] fills the id, ledger_id,
    // an optional field and the amount.
    auto v = from_json<Voucher>(
        R"({"company_id":1,"voucher_type":"Sales","voucher_number":"S/1","date":"2026-04-10",)"
        R"("party_ledger_id":5,"is_invoice":true,"total_amount":1180,)"
        R"("entries":[{"ledger_id":5,"amount":1180,"is_debit":true,"bill_ref_type":"New Ref","bill_ref_no":"S/1"},)"
        R"({"ledger_id":7,"amount":1000},[null,9,null,180]],)"
        R"("inventory":[{"stock_item_id":2,"quantity":2,"rate":500,"amount":1000,"discount_pct":0,"gst_rate":18,)"
        R"("godown_id":null,"expiry_date":"12/27"}]})");
    ASSERT_TRUE(v.ok()) << v.error();
    // ASSERT stops the test on a wrong count, before the indexing below could run past the vector.
    ASSERT_EQ(v->entries.size(), 3u);
    EXPECT_TRUE(v->entries[0].is_debit);
    // The entry before this one sets is_debit and bill_ref_type; neither may carry over, so fields
    // left out here must show their defaults.
    EXPECT_FALSE(v->entries[1].is_debit);
    EXPECT_EQ(v->entries[1].bill_ref_type, "");
    EXPECT_EQ(v->entries[2].ledger_id, 9);
    EXPECT_EQ(v->entries[2].amount, 180.0);
    ASSERT_EQ(v->inventory.size(), 1u);
    EXPECT_EQ(*v->inventory[0].gst_rate, 18.0);
    EXPECT_FALSE(v->inventory[0].godown_id);
    EXPECT_FALSE(v->id);

    // Columns inside an element still count from the start of the whole text. In the second row
    // the repeated inventory has the value 5, yet the duplicate is reported and not the wrong
    // kind, since the key is checked first. Once an element is closed, input that ends is an
    // unfinished list, as the last two rows show.
    const ErrorCase cases[] = {
        {R"({"entries":[],"entries":[]})", "duplicate field `entries` at line 1 column 23"},
        {R"({"inventory":[],"inventory":5})", "duplicate field `inventory` at line 1 column 27"},
        {R"({"entries":[{"amount":1,"amount":2}]})", "duplicate field `amount` at line 1 column 32"},
        {R"({"entries":null})", "invalid type: null, expected a sequence at line 1 column 15"},
        {R"({"entries":{}})", "invalid type: map, expected a sequence at line 1 column 11"},
        {R"({"entries":[5]})", "invalid type: integer `5`, expected struct VoucherEntry at line 1 column 13"},
        {R"({"inventory":["a"]})",
         "invalid type: string \"a\", expected struct InventoryEntry at line 1 column 17"},
        {R"({"entries":[{"ledger_id":5.0}]})",
         "invalid type: floating point `5.0`, expected i64 at line 1 column 28"},
        {R"({"entries":[{"ledger_id":"5"}]})", "invalid type: string \"5\", expected i64 at line 1 column 28"},
        {R"({"entries":[{},]})", "trailing comma at line 1 column 16"},
        {R"({"entries":[{} {}]})", "expected `,` or `]` at line 1 column 16"},
        {R"({"entries":[{})", "EOF while parsing a list at line 1 column 14"},
        {R"({"entries":[{"is_debit":true})", "EOF while parsing a list at line 1 column 29"},
    };
    for (const auto& c : cases) EXPECT_EQ(read_error<Voucher>(c.text), c.message) << c.text;

    // An empty list is accepted, and discount_pct, a field of inventory entries, does not fail the
    // read at this level.
    auto no_items = from_json<Voucher>(R"({"inventory":[],"discount_pct":1})");
    ASSERT_TRUE(no_items.ok());
    EXPECT_TRUE(no_items->inventory.empty());
}

TEST(ReadRecord, DeepUndeclaredValueDoesNotExhaustTheStack) {
    // A million levels, as lists and then as maps, force the skipping code to keep its nesting off
    // the call stack: one call per level would exhaust it.
    const size_t depth = 1000000;
    std::string text = "{\"deep\":" + std::string(depth, '[') + std::string(depth, ']') + ",\"name\":\"x\"}";
    auto l = from_json<Ledger>(text);
    ASSERT_TRUE(l.ok()) << l.error();
    EXPECT_EQ(l->name, "x");
    std::string objects = "{\"deep\":";
    for (size_t i = 0; i < depth; ++i) objects += "{\"a\":";
    objects += "1" + std::string(depth, '}') + "}";
    EXPECT_TRUE(from_json<Ledger>(objects).ok());
    // With no closing brackets the reader has to get to the very end of the text before it fails,
    // so the column equals the text's size.
    std::string open = "{\"deep\":" + std::string(depth, '[');
    EXPECT_EQ(read_error<Ledger>(open), "EOF while parsing a list at line 1 column " +
                                            std::to_string(open.size()));
}

// Random records survive a write and a read unchanged.
class RandomRecords {
public:
    // A given seed repeats the same sequence of draws, so a failing record can be produced again.
    explicit RandomRecords(uint64_t seed) : rng_(seed) {}

    std::string text() {
        // The pieces stress escaping: quote, backslash, control bytes, multi-byte characters and
        // JSON punctuation. The bound in the pick below must stay the last index, 16 for these 17
        // entries.
        static const char* pieces[] = {"a", "Z", " ", "\"", "\\", "/", "\n", "\t", "\x1f", "\x7f",
                                       "\u20b9", "\U0001F600", "\0", "{", "]", ",", ":"};
        std::string s;
        int n = pick(0, 8);
        for (int i = 0; i < n; ++i) {
            const char* p = pieces[pick(0, 16)];
            // strlen gives 0 for the piece that holds a lone NUL, so that one is appended with a
            // length of 1.
            s.append(p, *p ? std::strlen(p) : 1);
        }
        return s;
    }
    int64_t integer() {
        switch (pick(0, 3)) {
            case 0: return std::numeric_limits<int64_t>::min();
            case 1: return std::numeric_limits<int64_t>::max();
            // The right shift varies the size of the values: a shift of 0 keeps the full 64 bits,
            // and a shift of 63 leaves 0 or -1.
            default: return static_cast<int64_t>(rng_()) >> pick(0, 63);
        }
    }
    double number() {
        switch (pick(0, 3)) {
            case 0: return -0.0;
            // The scale runs from subnormals to very large values. The factor is at most a million
            // in size, below 2^20, so the result stays under 2^980 and is finite; a non-finite
            // double would be written as null and could not be read back.
            case 1: return std::ldexp(static_cast<double>(rng_() % 2000000) - 1e6, pick(-1074, 960));
            default: return static_cast<double>(static_cast<int64_t>(rng_() % 10000000)) / 100.0;
        }
    }
    // Money fields are held to the paisa as they are read: whole paise, or
    // a figure beyond the books that is left as written.
    double money() {
        switch (pick(0, 3)) {
            case 0: return 1.7e308;
            // Gives -10000000.00 to 9999999.99 in steps of 0.01. number() would not do for these
            // fields: a value with more decimals would be rounded on reading, and the two texts
            // would differ.
            default: return static_cast<double>(static_cast<int64_t>(rng_() % 2000000000) - 1000000000) / 100.0;
        }
    }
    bool flag() { return pick(0, 1) == 1; }
    template <class T>
    std::optional<T> maybe(T value) {
        // The caller has drawn the value before flag() runs, so a dropped value still advances the
        // generator.
        return flag() ? std::optional<T>(value) : std::nullopt;
    }
    // Both bounds are included.
    int pick(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng_); }

    Voucher voucher() {
        // The braces match values to fields by position, so a field inserted into Voucher shifts
        // what follows. They also evaluate left to right, which keeps the order of the draws
        // fixed. The two lists start empty and are filled below.
        Voucher v{maybe(integer()), integer(), text(), text(), text(), maybe(integer()), maybe(text()),
                  maybe(text()), maybe(text()), flag(), money(), {}, {}};
        for (int i = pick(0, 3); i > 0; --i) {
            v.entries.push_back({maybe(integer()), integer(), maybe(text()), money(), flag(), text(),
                                 maybe(text()), maybe(text()), maybe(integer()), maybe(text())});
        }
        for (int i = pick(0, 3); i > 0; --i) {
            // The amount comes from money() because it is rounded on reading; quantity, rate and
            // percentages are not, so number() may give them many decimals.
            v.inventory.push_back({maybe(integer()), integer(), maybe(text()), maybe(text()), number(),
                                   number(), money(), number(), maybe(number()), maybe(integer()),
                                   maybe(text()), maybe(text()), maybe(text()), maybe(text())});
        }
        return v;
    }
    Ledger ledger() {
        // The cast to int32_t keeps the low 32 bits, so the int64_t maximum becomes -1 and the
        // minimum 0. The opening balance and the credit limit are money fields.
        return Ledger{integer(), integer(), text(), integer(), maybe(text()), money(), flag(),
                      maybe(text()), maybe(text()), maybe(text()), maybe(text()), maybe(text()),
                      maybe(text()), text(), maybe(text()), maybe(text()), maybe(text()),
                      static_cast<int32_t>(integer()), money()};
    }

private:
    std::mt19937_64 rng_;
};

TEST(ReadRecord, RandomRecordsRoundTrip) {
    RandomRecords gen(42);
    for (int i = 0; i < 3000; ++i) {
        Voucher v = gen.voucher();
        std::string text = to_json(v);
        auto back = from_json<Voucher>(text);
        ASSERT_TRUE(back.ok()) << back.error() << "\n" << text;
        // Comparing the text of a second write shows a -0.0 that became 0.0, which == on the
        // doubles would let through.
        ASSERT_EQ(to_json(*back), text);
        Ledger l = gen.ledger();
        auto lb = from_json<Ledger>(to_json(l));
        ASSERT_TRUE(lb.ok()) << lb.error();
        ASSERT_EQ(to_json(*lb), to_json(l));
    }
}

// Money fields come in rounded to the paisa, halves away from zero and as
// written, in both record forms; rates, quantities and percentages stay as
// written, and a figure beyond the books is left for the books to refuse.
TEST(ReadRecord, MoneyFieldsAreRoundedToThePaisa) {
    // The double nearest to 2.675 lies just below it, so rounding the stored binary value would
    // give 2.67. Expecting -2.68 for -2.675 therefore requires rounding by the decimal digits as
    // written.
    auto v = from_json<Voucher>(
        R"({"total_amount":0.285,"entries":[{"amount":10.005},{"amount":-2.675},{"amount":1.7e308}],)"
        R"("inventory":[{"quantity":1.2345,"rate":12.345,"amount":3.333,"discount_pct":2.5}]})");
    ASSERT_TRUE(v.ok()) << v.error();
    EXPECT_EQ(v->total_amount, 0.29);
    EXPECT_EQ(v->entries[0].amount, 10.01);
    EXPECT_EQ(v->entries[1].amount, -2.68);
    EXPECT_EQ(v->entries[2].amount, 1.7e308);
    EXPECT_EQ(v->inventory[0].quantity, 1.2345);
    EXPECT_EQ(v->inventory[0].rate, 12.345);
    EXPECT_EQ(v->inventory[0].amount, 3.33);
    auto l = from_json<Ledger>(R"({"opening_balance":100.125,"credit_limit":0.004})");
    ASSERT_TRUE(l.ok()) << l.error();
    // 100.125 is exact in binary and so a true tie: rounding half to even would give 100.12.
    EXPECT_EQ(l->opening_balance, 100.13);
    EXPECT_EQ(l->credit_limit, 0.0);
    auto s = from_json<StockItem>(R"({"opening_rate":1.005,"opening_val":1.005})");
    ASSERT_TRUE(s.ok()) << s.error();
    // The same 1.005 is kept in the rate and rounded in the value, so the field decides, not the
    // number.
    EXPECT_EQ(s->opening_rate, 1.005);
    EXPECT_EQ(s->opening_val, 1.01);
    // Rounding applies to array elements too: the fourth is the amount, and 0.125, another exact
    // tie, becomes 0.13.
    auto e = from_json<VoucherEntry>(R"([null, 1, null, 0.125])");
    ASSERT_TRUE(e.ok()) << e.error();
    EXPECT_EQ(e->amount, 0.13);
}

TEST(ParseJson, GenericValues) {
    auto v = parse_json(R"( {"ids":[1,-2,3.5,-0,18446744073709551615,18446744073709551616],"b":[true,false,null],)"
                        R"("s":"\u0000x","o":{},"b":"again"} )");
    ASSERT_TRUE(v.ok()) << v.error();
    EXPECT_TRUE((*v)["ids"][0].is_number_integer());
    EXPECT_EQ((*v)["ids"][1].get<int64_t>(), -2);
    EXPECT_TRUE((*v)["ids"][3].is_number_float());
    EXPECT_TRUE(std::signbit((*v)["ids"][3].get<double>()));
    // 18446744073709551615 is the uint64_t maximum and stays an integer; one more turns into a
    // double. -0 is also held as a double, which is what preserves its sign.
    EXPECT_TRUE((*v)["ids"][4].is_number_unsigned());
    EXPECT_TRUE((*v)["ids"][5].is_number_float());
    EXPECT_EQ((*v)["s"].get<std::string>(), std::string("\0x", 2));
    // The second b replaces the first, whereas a record refuses a repeated declared key. Keys come
    // out sorted, not in input order.
    EXPECT_EQ(dump_json(*v), R"({"b":"again","ids":[1,-2,3.5,-0.0,18446744073709551615,1.8446744073709552e+19],)"
                             R"("o":{},"s":"\u0000x"})");

    const ErrorCase cases[] = {
        {"", "EOF while parsing a value at line 1 column 0"},
        {R"({"a":1,})", "trailing comma at line 1 column 8"},
        {R"([1,2)", "EOF while parsing a list at line 1 column 4"},
        {R"({"a" 1})", "expected `:` at line 1 column 6"},
        {R"({"a":1} 2)", "trailing characters at line 1 column 9"},
        {"nul", "EOF while parsing a value at line 1 column 3"},
        {"1e999", "number out of range at line 1 column 5"},
        {"\xEF\xBB\xBF[]", "expected value at line 1 column 1"},
    };
    for (const auto& c : cases) {
        auto r = parse_json(c.text);
        EXPECT_EQ(r.ok() ? "ok" : r.error(), c.message) << c.text;
    }
    EXPECT_TRUE(parse_json(std::string(100, '[') + std::string(100, ']')).ok());
    // The generic reader bounds its depth: 100 levels pass, while here it stops at the 129th
    // bracket. Values skipped inside a record have no such limit at a million levels.
    auto deep = parse_json(std::string(100000, '['));
    ASSERT_FALSE(deep.ok());
    EXPECT_EQ(deep.error(), "recursion limit exceeded at line 1 column 129");
}

}  // namespace
}  // namespace zelvora
