/*
 * Decodes and checks UTF-8 one sequence at a time. is_valid_utf8 steps over ASCII itself, passes
 * other lead bytes to utf8_sequence_length, moves on by the length returned and stops at the first
 * zero.
 */
#include "platform/utf8.h"

namespace zelvora::platform {

std::size_t utf8_sequence_length(std::string_view text, std::size_t pos, char32_t* code_point) {
    if (pos >= text.size()) return 0;
    // Plain char may be signed, so without the cast bytes from 0x80 up could compare as negative.
    const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
    const unsigned char c = byte(pos);
    if (c < 0x80) {
        if (code_point) *code_point = c;
        return 1;
    }
    std::size_t len = 0;
    char32_t cp = 0;
    // 0xC0 and 0xC1 could only begin overlong two-byte forms; leaving them out here is why the
    // overlong test below looks only at lengths 3 and 4.
    if (c >= 0xC2 && c <= 0xDF) {
        len = 2;
        cp = c & 0x1F;
    } else if (c >= 0xE0 && c <= 0xEF) {
        len = 3;
        cp = c & 0x0F;
    } else if (c >= 0xF0 && c <= 0xF4) {
        len = 4;
        cp = c & 0x07;
    } else {
        return 0;
    }
    if (len > text.size() - pos) return 0;
    for (std::size_t k = 1; k < len; ++k) {
        if ((byte(pos + k) & 0xC0) != 0x80) return 0;
        // Each continuation byte adds six bits. For E2 82 AC, cp goes from 0x2 to 0x82 to 0x20AC.
        cp = (cp << 6) | (byte(pos + k) & 0x3F);
    }
    const bool overlong = (len == 3 && cp < 0x800) || (len == 4 && cp < 0x10000);
    const bool surrogate = cp >= 0xD800 && cp <= 0xDFFF;
    if (overlong || surrogate || cp > 0x10FFFF) return 0;
    // Written only after every check has passed, so a result of 0 leaves the caller's variable as
    // it was.
    if (code_point) *code_point = cp;
    return len;
}

bool is_valid_utf8(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size()) {
        // ASCII runs are the common case; skip them without decoding.
        if (static_cast<unsigned char>(text[i]) < 0x80) {
            ++i;
            continue;
        }
        const std::size_t len = utf8_sequence_length(text, i);
        if (len == 0) return false;
        i += len;
    }
    return true;
}

}  // namespace zelvora::platform
