// The query string of a request: exact names, decoded values, checked
// numbers and dates.
#include <gtest/gtest.h>

#include <optional>

#include "server/params.h"

namespace zelvora {
namespace {

// Names are whole names of the query string: never found inside another
// name, in the path, or in a value.
TEST(QueryParams, ExactNamesOfTheQueryOnly) {
    struct Case {
        const char* target;
        const char* name;
        std::optional<std::string> text;
    } cases[] = {
        {"/api/reports/daybook?limit=50", "limit", "50"},
        {"/api/x?a=1&limit=7&b=2", "limit", "7"},
        {"/api/x?paid=1&id=2", "id", "2"},
        {"/api/x?company_id=5", "id", std::nullopt},
        {"/api/x?ledger_id=3&id=7", "id", "7"},
        {"/api/x?nolimit=3", "limit", std::nullopt},
        {"/api/limit=9/x", "limit", std::nullopt},      // the path is no query
        {"/api/x?q=limit=4", "limit", std::nullopt},     // nor is a value
        {"/api/x?limit=&b", "limit", ""},
        {"/api/x?b&limit", "limit", ""},                 // a name without "=" has an empty value
        {"/api/x?&&limit=2&", "limit", "2"},             // empty pieces are passed over
        {"/api/x?limit=1&limit=2", "limit", "1"},        // the first occurrence wins
        {"/api/x?limit=1=2", "limit", "1=2"},
        {"/api/x?q=a%20b+c", "q", "a b c"},              // values are decoded
        {"/api/x?voucher%5Ftype=Sales", "voucher_type", "Sales"},  // and so are names
        {"/api/x?q=1?r=2", "q", "1?r=2"},
        {"/api/x", "limit", std::nullopt},
        {"", "limit", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.target);
        const QueryParams query(c.target);
        EXPECT_EQ(query.text(c.name), c.text);
        EXPECT_EQ(query.has(c.name), c.text.has_value());
    }
    const QueryParams repeated("/api/x?company_id=1&company_id=2&q=a%20b");
    EXPECT_EQ(repeated.count("company_id"), 2u);
    EXPECT_EQ(repeated.count("q"), 1u);
    EXPECT_EQ(repeated.count("id"), 0u);
    EXPECT_EQ(repeated.raw("q"), "a%20b");  // raw: exactly as written
}

// The checked readers: absent is nothing, a value not of the form an error
// that names the parameter. Numbers are read as written, so an escape is
// no digit.
TEST(QueryParams, CheckedIdsNumbersAndDates) {
    struct IdCase {
        const char* value;
        std::optional<int64_t> id;  // nothing: refused
    } ids[] = {
        {"2", 2}, {"007", 7}, {"9223372036854775807", INT64_MAX},
        {"0", std::nullopt}, {"-1", std::nullopt}, {"+7", std::nullopt}, {"2x", std::nullopt},
        {"%32", std::nullopt}, {"abc", std::nullopt}, {"", std::nullopt}, {" 2", std::nullopt},
        {"9223372036854775808", std::nullopt}, {"0x10", std::nullopt},
    };
    for (const auto& c : ids) {
        SCOPED_TRACE(c.value);
        auto id = QueryParams(std::string("/api/x?company_id=") + c.value).id("company_id");
        if (c.id) {
            ASSERT_TRUE(id.ok()) << id.error();
            EXPECT_EQ(*id, c.id);
        } else {
            ASSERT_FALSE(id.ok());
            EXPECT_EQ(id.error(), "company_id must be a positive whole number");
        }
    }
    EXPECT_EQ(*QueryParams("/api/x").id("company_id"), std::nullopt);

    struct IntCase {
        const char* value;
        std::optional<int64_t> number;
    } ints[] = {{"50", 50}, {"-5", -5}, {"+7", 7}, {"0", 0}, {"x", std::nullopt}, {"", std::nullopt},
                {"1.5", std::nullopt}, {"%35", std::nullopt}};
    for (const auto& c : ints) {
        SCOPED_TRACE(c.value);
        auto number = QueryParams(std::string("/api/x?limit=") + c.value).integer("limit");
        ASSERT_EQ(number.ok(), c.number.has_value());
        if (c.number) EXPECT_EQ(*number, c.number);
        else EXPECT_EQ(number.error(), "limit must be a whole number");
    }

    struct DateCase {
        const char* value;
        const char* iso;  // nullptr: refused; "": absent
    } dates[] = {{"2026-02-28", "2026-02-28"}, {"2024-02-29", "2024-02-29"}, {"", ""},
                 {"2026-02-30", nullptr}, {"2025-02-29", nullptr}, {"31-12-2026", nullptr},
                 {"2026/05/06", nullptr}, {"99999-01-01", nullptr}, {"2026-5-6", nullptr},
                 {"2026-05-06%20", nullptr}};
    for (const auto& c : dates) {
        SCOPED_TRACE(c.value);
        auto date = QueryParams(std::string("/api/x?from=") + c.value).date("from");
        if (!c.iso) {
            ASSERT_FALSE(date.ok());
            EXPECT_EQ(date.error(), "from must be a real date written YYYY-MM-DD");
        } else if (!*c.iso) {
            ASSERT_TRUE(date.ok());
            EXPECT_EQ(*date, std::nullopt);
        } else {
            ASSERT_TRUE(date.ok()) << date.error();
            EXPECT_EQ((*date)->iso(), c.iso);
        }
    }
}

TEST(ParseInt64, SignedDecimalWithin64Bits) {
    struct Case {
        const char* text;
        std::optional<int64_t> value;
    } cases[] = {
        {"7", 7}, {"+7", 7}, {"-3", -3}, {"9223372036854775807", INT64_MAX},
        {"-9223372036854775808", INT64_MIN}, {"9223372036854775808", std::nullopt},
        {"12345678901234567890", std::nullopt}, {"", std::nullopt}, {"-", std::nullopt},
        {"+", std::nullopt}, {"4 ", std::nullopt}, {" 4", std::nullopt}, {"0x10", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(parse_int64(c.text), c.value);
    }
}

// A "%" takes the next two characters as its hex digits. If they are not two hex digits, both are
// dropped and the "%" stays, as in "a%4zb", which loses "4z" and becomes "a%b". UTF-8 is checked
// on the decoded bytes, so "%C3%A9" joins into one letter.
TEST(DecodeParam, PercentPlusAndBrokenEscapes) {
    struct Case {
        const char* input;
        const char* expected;
    } cases[] = {
        {"Ram+Kumar", "Ram Kumar"},
        {"%2B", "+"},
        {"a+%2B+b", "a + b"},
        {"%C3%A9", "\xC3\xA9"},
        {"%c3%a9", "\xC3\xA9"},
        {"%E0%A4%A8", "\xE0\xA4\xA8"},                  // Devanagari na
        {"\xE0\xA4\xA8", "\xE0\xA4\xA8"},              // raw UTF-8 passes
        {"%", "%"},
        {"%4", "%"},
        {"50%", "50%"},
        {"a%zzb", "a%b"},
        {"a%4zb", "a%b"},
        {"a%z4b", "a%b"},
        {"%%41", "%1"},                                 // "%" and "%4" dropped, then "1"
        {"%\xC3\xA9x", "%"},                            // two characters dropped, é counts as one
        {"%FF", "\xEF\xBF\xBD"},                       // not UTF-8
        {"%E0%A4", "\xEF\xBF\xBD"},                    // a cut sequence is one replacement
        {"%C3%28", "\xEF\xBF\xBD("},
        {"", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.input);
        EXPECT_EQ(decode_param(c.input), std::string(c.expected));
    }
    // Kept out of the table because a C string ends at its first NUL, so the expected value there
    // would read as empty.
    EXPECT_EQ(decode_param("%00"), std::string(1, '\0'));
}

}  // namespace
}  // namespace zelvora
