/*
 * Splits a request target into name=value pairs and reads them back as text, integers, ids or
 * dates. The constructor decodes only the names and keeps each value as written; text() decodes on
 * demand, while the checked readers work on the raw value. The single-value readers share one
 * search that stops at the first match, whereas count() goes through the whole list so that
 * repeats can be noticed.
 */
#include "server/params.h"

#include <limits>
#include <utility>

namespace zelvora {

std::optional<int64_t> parse_int64(std::string_view text) {
    bool negative = false;
    if (!text.empty() && (text[0] == '+' || text[0] == '-')) {
        negative = text[0] == '-';
        text.remove_prefix(1);
    }
    if (text.empty()) return std::nullopt;
    // Accumulate as a negative number so that INT64_MIN fits.
    int64_t value = 0;
    constexpr int64_t kMin = std::numeric_limits<int64_t>::min();
    for (char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
        const int digit = c - '0';
        // Tests for overflow before it happens. Division truncates towards zero, so with value at
        // -922337203685477580 a digit 8 passes and gives exactly INT64_MIN, while a digit 9 raises
        // the bound to -922337203685477579 and is refused.
        if (value < (kMin + digit) / 10) return std::nullopt;
        value = value * 10 - digit;
    }
    if (negative) return value;
    // INT64_MIN has no positive counterpart, so 9223372036854775808 without a minus sign is
    // refused before the negation could overflow.
    if (value == kMin) return std::nullopt;
    return -value;
}

namespace {

int hex_value(unsigned char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Length of the well-formed UTF-8 sequence at `i`, or 0 with `bad` set to
// the length of its longest valid beginning (at least 1), so that a broken
// sequence becomes one U+FFFD as a whole.
std::size_t utf8_sequence(std::string_view s, std::size_t i, std::size_t& bad) {
    const auto b0 = static_cast<unsigned char>(s[i]);
    bad = 1;
    if (b0 < 0x80) return 1;
    std::size_t need;
    // These bounds apply to the second byte only. The narrower ones below exclude overlong forms
    // (E0, F0), surrogates (ED) and code points above U+10FFFF (F4).
    unsigned char lo = 0x80, hi = 0xBF;
    if (b0 >= 0xC2 && b0 <= 0xDF) {
        need = 1;
    } else if (b0 >= 0xE0 && b0 <= 0xEF) {
        need = 2;
        if (b0 == 0xE0) lo = 0xA0;
        if (b0 == 0xED) hi = 0x9F;
    } else if (b0 >= 0xF0 && b0 <= 0xF4) {
        need = 3;
        if (b0 == 0xF0) lo = 0x90;
        if (b0 == 0xF4) hi = 0x8F;
    } else {
        return 0;
    }
    for (std::size_t k = 1; k <= need; ++k) {
        if (i + k >= s.size()) return 0;
        const auto b = static_cast<unsigned char>(s[i + k]);
        const unsigned char l = k == 1 ? lo : 0x80, h = k == 1 ? hi : 0xBF;
        if (b < l || b > h) return 0;
        // Counts the bytes accepted so far. For E2 82 41 it ends at 2, so utf8_lossy replaces E2
        // 82 with one mark and still keeps the "A".
        bad = k + 1;
    }
    return need + 1;
}

std::string utf8_lossy(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size());
    for (std::size_t i = 0; i < bytes.size();) {
        std::size_t bad = 1;
        const std::size_t n = utf8_sequence(bytes, i, bad);
        if (n) {
            out.append(bytes.substr(i, n));
            i += n;
        } else {
            out.append("\xEF\xBF\xBD");
            i += bad;
        }
    }
    return out;
}

// Length of the character at `i`: one UTF-8 sequence, or one stray byte.
std::size_t char_length(std::string_view s, std::size_t i) {
    std::size_t bad = 1;
    const std::size_t n = utf8_sequence(s, i, bad);
    return n ? n : 1;
}

}  // namespace

std::string decode_param(std::string_view value) {
    std::string spaced(value);
    // Done before the escapes are decoded, so that an escaped plus survives: "a+b%2Bc" becomes "a
    // b+c".
    for (char& c : spaced)
        if (c == '+') c = ' ';
    std::string bytes;
    bytes.reserve(spaced.size());
    const std::string_view s = spaced;
    for (std::size_t i = 0; i < s.size();) {
        if (s[i] != '%') {
            const std::size_t n = char_length(s, i);
            bytes.append(s.substr(i, n));
            i += n;
            continue;
        }
        const std::size_t first = i + 1;
        if (first + 2 <= s.size()) {
            const int h = hex_value(static_cast<unsigned char>(s[first]));
            const int l = hex_value(static_cast<unsigned char>(s[first + 1]));
            if (h >= 0 && l >= 0) {
                bytes.push_back(static_cast<char>(h * 16 + l));
                i = first + 2;
                continue;
            }
        }
        // Not an escape: keep the "%" and drop up to two characters after it.
        bytes.push_back('%');
        std::size_t j = first;
        // Skips whole characters, so a multi-byte one is never cut. "%zz1" gives "%1", and a
        // second "%" is skipped like any other character: "%%41" also gives "%1". At the end of
        // the text there may be nothing to skip.
        for (int k = 0; k < 2 && j < s.size(); ++k) j += char_length(s, j);
        i = j;
    }
    // Repair waits until all bytes are joined, because one character may span several escapes:
    // "%C3%A9" is valid only as a pair.
    return utf8_lossy(bytes);
}

QueryParams::QueryParams(std::string_view target) {
    const std::size_t question = target.find('?');
    if (question == std::string_view::npos) return;
    std::string_view rest = target.substr(question + 1);
    while (!rest.empty()) {
        const std::size_t amp = rest.find('&');
        // Splitting comes before decoding, so an escaped "%26" or "%3D" stays inside its name or
        // value. Without a further "&", the npos length takes all that is left.
        const std::string_view piece = rest.substr(0, amp);
        rest = amp == std::string_view::npos ? std::string_view() : rest.substr(amp + 1);
        if (piece.empty()) continue;
        const std::size_t eq = piece.find('=');
        Pair pair;
        pair.name = decode_param(piece.substr(0, eq));
        // Only the first "=" separates: "a=b=c" has the value "b=c".
        if (eq != std::string_view::npos) pair.raw = std::string(piece.substr(eq + 1));
        pairs_.push_back(std::move(pair));
    }
}

// The pointer refers into pairs_, which is filled only in the constructor.
const QueryParams::Pair* QueryParams::find(std::string_view name) const {
    for (const Pair& p : pairs_)
        if (p.name == name) return &p;
    return nullptr;
}

std::size_t QueryParams::count(std::string_view name) const {
    std::size_t n = 0;
    for (const Pair& p : pairs_)
        if (p.name == name) ++n;
    return n;
}

std::optional<std::string> QueryParams::text(std::string_view name) const {
    const Pair* p = find(name);
    if (!p) return std::nullopt;
    return decode_param(p->raw);
}

std::optional<std::string> QueryParams::raw(std::string_view name) const {
    const Pair* p = find(name);
    if (!p) return std::nullopt;
    return p->raw;
}

Result<std::optional<int64_t>> QueryParams::integer(std::string_view name) const {
    const Pair* p = find(name);
    if (!p) return std::optional<int64_t>();
    auto value = parse_int64(p->raw);
    if (!value) return fail(std::string(name) + " must be a whole number");
    return std::optional<int64_t>(*value);
}

Result<std::optional<int64_t>> QueryParams::id(std::string_view name) const {
    const Pair* p = find(name);
    if (!p) return std::optional<int64_t>();
    // parse_int64 alone would accept a sign, so "+5" is stopped here; "007" passes and reads as 7.
    const bool digits_only = !p->raw.empty() && p->raw.find_first_not_of("0123456789") == std::string::npos;
    auto value = digits_only ? parse_int64(p->raw) : std::nullopt;
    if (!value || *value <= 0) return fail(std::string(name) + " must be a positive whole number");
    return std::optional<int64_t>(*value);
}

Result<std::optional<Date>> QueryParams::date(std::string_view name) const {
    const Pair* p = find(name);
    // An empty value ends here as absent, whereas integer() and id() report an error for it.
    if (!p || p->raw.empty()) return std::optional<Date>();
    auto day = Date::parse_iso(p->raw);
    if (!day) return fail(std::string(name) + " must be a real date written YYYY-MM-DD");
    return std::optional<Date>(*day);
}

}  // namespace zelvora
