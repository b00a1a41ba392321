#pragma once
// UTF-8 well-formedness, shared by everything that takes text from outside
// (request bodies, files, replies of other programs): no overlong forms, no
// surrogates, nothing past U+10FFFF.
#include <cstddef>
#include <string_view>

namespace zelvora::platform {

// Byte length (1 to 4) of the well-formed UTF-8 sequence that starts at
// text[pos], or 0 when the bytes there are none (or pos is past the end).
// The decoded code point goes to *code_point when one is given.
std::size_t utf8_sequence_length(std::string_view text, std::size_t pos, char32_t* code_point = nullptr);

// True when the whole text is well-formed UTF-8.
bool is_valid_utf8(std::string_view text);

}  // namespace zelvora::platform
