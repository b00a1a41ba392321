// Reading values out of raw targets.
#include <gtest/gtest.h>

#include <optional>

#include "server/params.h"

namespace zelvora {
namespace {

// The key is passed with its "=", and the value runs from just after the first match to the next
// "&" or the end of the target. A key with nothing after it gives an empty value, while a key that
// is not found gives no value at all, so "?limit=&b" and "?a=1" must stay distinct results.
TEST(QueryParam, FindsTheFirstOccurrenceAnywhere) {
    struct Case {
        const char* target;
        const char* key;
        std::optional<std::string_view> value;
    } cases[] = {
        {"/api/reports/daybook?limit=50", "limit=", "50"},
        {"/api/x?a=1&limit=7&b=2", "limit=", "7"},
        {"/api/x?limit=&b", "limit=", ""},
        {"/api/x?limit=1&limit=2", "limit=", "1"},
        {"/api/x?nolimit=3", "limit=", "3"},  // literal search, no key boundary
        {"/api/limit=9/x", "limit=", "9/x"},  // the path is searched too
        {"/api/x?q=a%20b+c", "q=", "a%20b+c"},  // not decoded
        {"/api/x?a=1", "limit=", std::nullopt},
        {"", "limit=", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.target);
        EXPECT_EQ(query_param(c.target, c.key), c.value);
    }
}

// The number must fill the whole value: one leading sign is accepted, but a blank on either side,
// a letter or a number outside the int64 range gives the default. The value also ends where the
// key turns up again, so "id=id=5" has nothing between the two keys and counts as empty.
TEST(IdParam, ReadsSignedIntegersWithDefault) {
    struct Case {
        const char* target;
        const char* key;
        int64_t expected;
    } cases[] = {
        {"/api/company?id=2", "id=", 2},
        {"/api/company?company_id=5", "id=", 5},      // key found inside a longer key
        {"/api/x?ledger_id=3&id=7", "id=", 3},        // first occurrence wins
        {"/api/company?id=+7", "id=", 7},
        {"/api/company?id=-3", "id=", -3},
        {"/api/company?id=", "id=", 1},
        {"/api/company?id=abc", "id=", 1},
        {"/api/company?id=-", "id=", 1},
        {"/api/company?id=+", "id=", 1},
        {"/api/company?id=12345678901234567890", "id=", 1},
        {"/api/company?id=9223372036854775807", "id=", INT64_MAX},
        {"/api/company?id=-9223372036854775808", "id=", INT64_MIN},
        {"/api/company?id=9223372036854775808", "id=", 1},
        {"/api/company?id=4&x=1", "id=", 4},
        {"/api/company?id=4id=5", "id=", 4},          // cut at the second occurrence
        {"/api/company?id=id=5", "id=", 1},
        {"/api/company?id= 4", "id=", 1},
        {"/api/company?id=4 ", "id=", 1},
        {"/api/company?id=0x10", "id=", 1},
        {"/api/company", "id=", 1},
        {"/api/vouchers?company_id=2", "company_id=", 2},
        {"/api/vouchers?id=2", "company_id=", 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.target);
        // The default passed here is 1. No row holds a readable 1, so an expected 1 shows that the
        // default was taken.
        EXPECT_EQ(id_param(c.target, c.key, 1), c.expected);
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
