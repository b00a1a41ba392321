/*
 * Runs one table of byte strings through both the sequence decoder and the whole-text check, so
 * that the two agree on what a valid character is.
 */
#include <gtest/gtest.h>

#include <string>

#include "platform/utf8.h"

namespace zelvora::platform {
namespace {

TEST(Utf8, SequenceLengthAndCodePoint) {
    const struct {
        std::string text;
        std::size_t pos;
        std::size_t length;
        char32_t code_point;
    } cases[] = {
        {"A", 0, 1, U'A'},
        {std::string("\0", 1), 0, 1, 0},
        {"\xC3\xA9", 0, 2, 0xE9},
        {"x\xE2\x82\xB9", 1, 3, 0x20B9},
        {"\xF0\x9F\x98\x80", 0, 4, 0x1F600},
        {"\xF4\x8F\xBF\xBF", 0, 4, 0x10FFFF},
        // Not characters: a lone continuation byte, overlong forms, a
        // surrogate, past U+10FFFF, a cut-off sequence, past the end.
        {"\x80", 0, 0, 0},
        {"\xC0\xAF", 0, 0, 0},
        {"\xE0\x80\xAF", 0, 0, 0},
        {"\xF0\x80\x80\xAF", 0, 0, 0},
        {"\xED\xA0\x80", 0, 0, 0},
        {"\xF4\x90\x80\x80", 0, 0, 0},
        {"\xE2\x82", 0, 0, 0},
        {"\xE2\x82" "A", 0, 0, 0},
        {"ab", 2, 0, 0},
    };
    for (const auto& c : cases) {
        char32_t cp = 0;
        EXPECT_EQ(utf8_sequence_length(c.text, c.pos, &cp), c.length) << c.text;
        // On a length of 0 there is no character, so the code point is not compared.
        if (c.length) {
            EXPECT_EQ(cp, c.code_point) << c.text;
        }
        // Each valid case holds exactly one character from pos to the end, as with 3 == 4 - 1 for
        // the "x" case. At the end of "ab" both sides are 0, and the empty rest counts as valid.
        EXPECT_EQ(is_valid_utf8(c.text.substr(c.pos)), c.length == c.text.size() - c.pos) << c.text;
    }
}

}  // namespace
}  // namespace zelvora::platform
