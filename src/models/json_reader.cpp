/*
 * Walks a JSON text once by byte offset and hands out its pieces: words, numbers, strings, colons,
 * or a whole value that is only checked and dropped. All Reader methods share the cursor pos_, so
 * a caller peeks at the next byte, eats an opening quote where there is one, and then calls the
 * matching parse method. Failures travel as a false return, while fail_at stores the message and
 * offset that error_message later turns into a line and column. Decoded strings share one scratch
 * buffer, which is why a returned view lives only until the next string is read.
 */
#include "models/json_reader.h"

#include <charconv>
#include <climits>
#include <cmath>
#include <string>
#include <system_error>

#include "models/json.h"

namespace zelvora::json_detail {

namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// Gives -1 for a byte that is not a hex digit, which parse_string turns into an invalid escape.
// Both letter cases count, so 'b' and 'B' each give 11.
int hex_digit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Picks the shortest UTF-8 form for the code point: one byte below 0x80, then two, three or four.
// For example 0x20AC becomes E2 82 AC. There is no check for surrogates or for values above
// 0x10FFFF; parse_string refuses or combines surrogates first, and the largest pair it can combine
// gives exactly 0x10FFFF.
void append_utf8(std::string& out, uint32_t cp) {
    if (cp < 0x80) {
        out.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
}

// Decimal order of magnitude of a number text (the exponent of its first
// significant digit), used to tell an overflow from an underflow when the
// conversion reports the value out of range. Saturates on huge exponents.
long long decimal_order(std::string_view num) {
    size_t i = 0;
    // The sign has no bearing on the magnitude, so it is stepped over.
    if (i < num.size() && num[i] == '-') ++i;
    size_t mant_end = num.find_first_of("eE", i);
    if (mant_end == std::string_view::npos) mant_end = num.size();
    long long exp = 0;
    if (mant_end < num.size()) {
        size_t j = mant_end + 1;
        bool neg = false;
        // A sign is consumed here whether it is plus or minus; only a minus sets neg.
        if (j < num.size() && (num[j] == '+' || num[j] == '-')) neg = num[j++] == '-';
        for (; j < num.size(); ++j) {
            // Digits stop being added once exp reaches a thousand million, so an exponent of any
            // length stays far from overflowing long long.
            if (exp < 1000000000LL) exp = exp * 10 + (num[j] - '0');
        }
        if (neg) exp = -exp;
    }
    size_t point = num.find('.', i);
    // Without a decimal point, the point is taken to sit right after the last mantissa digit,
    // which leaves the fraction loop below with nothing to read.
    if (point == std::string_view::npos || point > mant_end) point = mant_end;
    for (size_t k = i; k < point; ++k) {
        if (num[k] != '0') return exp + static_cast<long long>(point - 1 - k);
    }
    for (size_t k = point + 1; k < mant_end; ++k) {
        if (num[k] != '0') return exp - static_cast<long long>(k - point);
    }
    // The smallest value counts as a negative order, so an all-zero mantissa can never be taken
    // for an overflow, however large its exponent is.
    return LLONG_MIN;  // zero
}

}  // namespace

// Only the member that matches kind is read, since the other two keep their defaults.
std::string number_words(const Number& n) {
    switch (n.kind) {
        case Number::Unsigned: return "integer `" + std::to_string(n.u) + "`";
        case Number::Signed: return "integer `" + std::to_string(n.i) + "`";
        default: return "floating point `" + format_double(n.f) + "`";
    }
}

std::string string_words(std::string_view s) {
    static constexpr char hex[] = "0123456789abcdef";
    std::string out = "string \"";
    for (char ch : s) {
        // Where char is signed, bytes from 0x80 up would be negative and would pass the test for
        // control characters below. As unsigned values they go to the output unchanged, so UTF-8
        // text stays readable.
        unsigned char c = static_cast<unsigned char>(ch);
        switch (c) {
            case '"': out += "\\\""; break;
            case '\\': out += "\\\\"; break;
            case '\n': out += "\\n"; break;
            case '\r': out += "\\r"; break;
            case '\t': out += "\\t"; break;
            case '\0': out += "\\0"; break;
            default:
                if (c < 0x20 || c == 0x7F) {
                    out += "\\u{";
                    if (c >= 0x10) out.push_back(hex[c >> 4]);
                    out.push_back(hex[c & 0xF]);
                    out.push_back('}');
                } else {
                    out.push_back(ch);
                }
        }
    }
    out.push_back('"');
    return out;
}

// The index counts the bytes up to and including the one at fault, so on the first line it equals
// the column. Later failures leave the stored one alone, which lets a caller report its own error
// after an inner one without hiding the cause. The constant false result lets callers fail in a
// single return statement.
bool Reader::fail_at(size_t index, std::string message) {
    if (!failed_) {
        failed_ = true;
        message_ = std::move(message);
        error_index_ = index;
    }
    return false;
}

bool Reader::syntax_error(std::string message) {
    // The byte at fault has been peeked at but not consumed, hence the extra one. At the end of
    // the text there is no such byte, and the index stays at the text size.
    return fail_at(pos_ < text_.size() ? pos_ + 1 : text_.size(), std::move(message));
}

bool Reader::error_here(std::string message) { return fail_at(pos_, std::move(message)); }

std::string Reader::error_message() const {
    size_t line = 1;
    size_t line_start = 0;
    for (size_t i = 0; i < error_index_ && i < text_.size(); ++i) {
        if (text_[i] == '\n') {
            ++line;
            line_start = i + 1;
        }
    }
    return message_ + " at line " + std::to_string(line) + " column " +
           std::to_string(error_index_ - line_start);
}

// Each byte is consumed before it is compared, so error_here points at the byte that differs. The
// byte after the word is not examined; it is left for the caller's next read.
bool Reader::parse_ident(std::string_view rest) {
    for (char expected : rest) {
        if (pos_ >= text_.size()) return error_here("EOF while parsing a value");
        if (text_[pos_++] != expected) return error_here("expected ident");
    }
    return true;
}

bool Reader::parse_colon() {
    int c = peek_ws();
    if (c == ':') {
        eat();
        return true;
    }
    // The unexpected byte stays unread, so the position reported is that of the byte standing
    // where the colon belongs.
    return syntax_error(c < 0 ? "EOF while parsing an object" : "expected `:`");
}

bool Reader::parse_number(Number& out) { return scan_number(&out); }

// Checks the number grammar first and converts afterwards. With a null out it stops after the
// grammar, so skip_value accepts 1e999 although parse_number refuses it. The cursor must already
// be on '-' or a digit, because the first byte is read without a bounds check.
bool Reader::scan_number(Number* out) {
    const size_t size = text_.size();
    const size_t start = pos_;
    const bool negative = text_[pos_] == '-';
    if (negative) ++pos_;
    if (pos_ >= size) return error_here("EOF while parsing a value");
    if (text_[pos_] == '0') {
        ++pos_;
        // A leading zero must stand alone: 0 and 0.5 pass, while 01 fails at its second digit.
        if (pos_ < size && is_digit(text_[pos_])) return syntax_error("invalid number");
    } else if (is_digit(text_[pos_])) {
        while (pos_ < size && is_digit(text_[pos_])) ++pos_;
    } else {
        // Only a minus sign followed by something other than a digit gets here. The bad byte is
        // consumed so that error_here points at it.
        ++pos_;
        return error_here("invalid number");
    }
    const size_t int_end = pos_;
    bool is_float = false;
    if (pos_ < size && text_[pos_] == '.') {
        ++pos_;
        const size_t first = pos_;
        while (pos_ < size && is_digit(text_[pos_])) ++pos_;
        // A point needs at least one digit after it, so "1." and "1.e5" both fail.
        if (pos_ == first) {
            return syntax_error(pos_ >= size ? "EOF while parsing a value" : "invalid number");
        }
        is_float = true;
    }
    if (pos_ < size && (text_[pos_] == 'e' || text_[pos_] == 'E')) {
        ++pos_;
        if (pos_ < size && (text_[pos_] == '+' || text_[pos_] == '-')) ++pos_;
        if (pos_ >= size) return error_here("EOF while parsing a value");
        if (!is_digit(text_[pos_])) {
            ++pos_;
            return error_here("invalid number");
        }
        while (pos_ < size && is_digit(text_[pos_])) ++pos_;
        // An exponent makes the number a float even when its value is whole: 100 becomes Unsigned
        // but 1e2 becomes Float, and an integer field then refuses it.
        is_float = true;
    }
    if (out == nullptr) return true;

    const char* begin = text_.data() + start;
    const char* end = text_.data() + pos_;
    if (!is_float) {
        uint64_t magnitude = 0;
        // from_chars does not take a minus sign for an unsigned type, so the digits are converted
        // alone and the sign is applied afterwards.
        const char* digits = begin + (negative ? 1 : 0);
        auto res = std::from_chars(digits, text_.data() + int_end, magnitude);
        if (res.ec == std::errc{}) {
            if (!negative) {
                out->kind = Number::Unsigned;
                out->u = magnitude;
                return true;
            }
            // Zero is left out because int64_t has no negative zero. The upper bound is 2^63, the
            // magnitude of the lowest int64_t, so -9223372036854775808 still becomes Signed and
            // one lower goes on to the double conversion.
            if (magnitude != 0 && magnitude <= (uint64_t{1} << 63)) {
                out->kind = Number::Signed;
                // Negate in unsigned arithmetic so that -2^63 is not an overflow.
                out->i = static_cast<int64_t>(~magnitude + 1);
                return true;
            }
        }
        // -0 and integers outside the 64-bit ranges are read as doubles.
    }
    out->kind = Number::Float;
    double value = 0.0;
    auto res = std::from_chars(begin, end, value);
    // from_chars reports overflow and underflow with the same code and leaves value untouched, so
    // the text itself has to tell them apart. 1e400 has order 400 and fails; 1e-400 has order -400
    // and becomes zero with its sign kept.
    if (res.ec == std::errc::result_out_of_range) {
        if (decimal_order(std::string_view(begin, static_cast<size_t>(end - begin))) >= 0) {
            return error_here("number out of range");
        }
        value = negative ? -0.0 : 0.0;  // below the smallest denormal
    } else if (res.ec != std::errc{} || res.ptr != end) {
        return error_here("invalid number");
    }
    out->f = value;
    return true;
}

bool Reader::parse_string(std::string_view& out) {
    const size_t size = text_.size();
    const size_t start = pos_;
    // As long as no escape turns up, the string needs no copy and the result is a view straight
    // into the input text.
    while (pos_ < size) {
        unsigned char c = static_cast<unsigned char>(text_[pos_]);
        if (c == '"') {
            out = text_.substr(start, pos_ - start);
            ++pos_;
            return true;
        }
        if (c == '\\' || c < 0x20) break;
        ++pos_;
    }
    // Reached at a backslash, a control byte or the end of the text. The plain prefix moves into
    // scratch_, replacing the previous string there, and decoding goes on from the current byte.
    scratch_.assign(text_.data() + start, pos_ - start);
    // Reads exactly four hex digits, consuming each before the check so that a failure names the
    // bad digit.
    auto hex4 = [this, size](uint32_t& value) {
        value = 0;
        for (int k = 0; k < 4; ++k) {
            if (pos_ >= size) return fail_at(size, "EOF while parsing a string");
            int d = hex_digit(text_[pos_++]);
            if (d < 0) return error_here("invalid escape");
            value = value * 16 + static_cast<uint32_t>(d);
        }
        return true;
    };
    // Each turn handles one thing: the closing quote, a raw control byte, a run of plain bytes, or
    // a single escape.
    for (;;) {
        if (pos_ >= size) return fail_at(size, "EOF while parsing a string");
        unsigned char c = static_cast<unsigned char>(text_[pos_]);
        if (c == '"') {
            ++pos_;
            out = scratch_;
            return true;
        }
        if (c < 0x20) {
            ++pos_;
            return error_here("control character (\\u0000-\\u001F) found while parsing a string");
        }
        if (c != '\\') {
            // Plain bytes are gathered and appended in one go. The run holds at least one byte,
            // because the checks above have ruled out the three kinds of byte that end it.
            size_t run = pos_;
            while (pos_ < size) {
                unsigned char d = static_cast<unsigned char>(text_[pos_]);
                if (d == '"' || d == '\\' || d < 0x20) break;
                ++pos_;
            }
            scratch_.append(text_.data() + run, pos_ - run);
            continue;
        }
        ++pos_;
        if (pos_ >= size) return fail_at(size, "EOF while parsing a string");
        char e = text_[pos_++];
        switch (e) {
            case '"': scratch_.push_back('"'); break;
            case '\\': scratch_.push_back('\\'); break;
            case '/': scratch_.push_back('/'); break;
            case 'b': scratch_.push_back('\b'); break;
            case 'f': scratch_.push_back('\f'); break;
            case 'n': scratch_.push_back('\n'); break;
            case 'r': scratch_.push_back('\r'); break;
            case 't': scratch_.push_back('\t'); break;
            case 'u': {
                uint32_t cp = 0;
                if (!hex4(cp)) return false;
                // A trailing surrogate is meaningful only after a leading one, and that case
                // consumes both below, so one found here has no partner.
                if (cp >= 0xDC00 && cp <= 0xDFFF) return error_here("invalid unicode code point");
                if (cp >= 0xD800 && cp <= 0xDBFF) {
                    // A leading surrogate must be followed by an escaped trailing one.
                    for (char expected : {'\\', 'u'}) {
                        if (pos_ >= size) return fail_at(size, "EOF while parsing a string");
                        if (text_[pos_++] != expected) return error_here("unexpected end of hex escape");
                    }
                    uint32_t low = 0;
                    if (!hex4(low)) return false;
                    if (low < 0xDC00 || low > 0xDFFF) {
                        return error_here("lone leading surrogate in hex escape");
                    }
                    cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
                }
                append_utf8(scratch_, cp);
                break;
            }
            default: return error_here("invalid escape");
        }
    }
}

// Consumes a scalar completely, so the error position is its last byte. If the value is itself
// malformed, that syntax error is reported instead, and the result is false either way. With i32
// expected, the text "ab" gives: invalid type: string "ab", expected i32.
bool Reader::invalid_type(std::string_view expected) {
    std::string found;
    int c = peek_ws();
    switch (c) {
        case 'n':
            eat();
            if (!parse_ident("ull")) return false;
            found = "null";
            break;
        case 't':
            eat();
            if (!parse_ident("rue")) return false;
            found = "boolean `true`";
            break;
        case 'f':
            eat();
            if (!parse_ident("alse")) return false;
            found = "boolean `false`";
            break;
        case '"': {
            eat();
            std::string_view s;
            if (!parse_string(s)) return false;
            found = string_words(s);
            break;
        }
        // Containers are named from their bracket alone. It is not consumed and the contents are
        // not checked, so the reported position is the byte before the bracket.
        case '[': found = "sequence"; break;
        case '{': found = "map"; break;
        default:
            if (c == '-' || (c >= '0' && c <= '9')) {
                Number n;
                if (!parse_number(n)) return false;
                found = number_words(n);
                break;
            }
            return syntax_error(c < 0 ? "EOF while parsing a value" : "expected value");
    }
    return error_here("invalid type: " + found + ", expected " + std::string(expected));
}

// The outer loop reads the start of one value; the inner loop deals with what follows a finished
// one. In {"a":[1]} open grows to "{" and then "{[", the 1 completes a value, and the two closing
// brackets pop open back to empty, which ends the call.
bool Reader::skip_value() {
    // One byte per open container: '[' or '{'.
    std::string open;
    // Reads a member's key and colon; `c` is the byte where the key must start.
    auto member_key = [this](int c, bool after_comma) {
        if (c == '"') {
            eat();
            std::string_view key;
            // The key is decoded only to check it. Repeated keys inside a skipped object go
            // unnoticed.
            return parse_string(key) && parse_colon();
        }
        if (c < 0) return syntax_error(after_comma ? "EOF while parsing a value" : "EOF while parsing an object");
        return syntax_error("key must be a string");
    };
    for (;;) {
        int c = peek_ws();
        switch (c) {
            case -1: return syntax_error("EOF while parsing a value");
            case 'n': eat(); if (!parse_ident("ull")) return false; break;
            case 't': eat(); if (!parse_ident("rue")) return false; break;
            case 'f': eat(); if (!parse_ident("alse")) return false; break;
            case '"': {
                eat();
                std::string_view s;
                if (!parse_string(s)) return false;
                break;
            }
            case '[':
            case '{': {
                eat();
                const int close = c == '[' ? ']' : '}';
                int d = peek_ws();
                // An empty container is already a complete value, so it is never pushed and
                // control goes straight to the inner loop.
                if (d == close) {
                    eat();
                    break;
                }
                open.push_back(static_cast<char>(c));
                if (c == '{') {
                    // The first key and its colon are read here, so that the next turn of the
                    // outer loop finds a value for objects and arrays alike.
                    if (!member_key(d, false)) return false;
                } else if (d < 0) {
                    return syntax_error("EOF while parsing a list");
                }
                continue;
            }
            default:
                if (c == '-' || (c >= '0' && c <= '9')) {
                    if (!scan_number(nullptr)) return false;
                    break;
                }
                return syntax_error("expected value");
        }
        // A value is complete: close finished containers, or step to the
        // next element.
        for (;;) {
            // Nothing is open any more, so the value just finished is the one the caller asked
            // for. Bytes after it stay unread.
            if (open.empty()) return true;
            const bool in_array = open.back() == '[';
            const int close = in_array ? ']' : '}';
            int d = peek_ws();
            if (d == close) {
                eat();
                open.pop_back();
                continue;
            }
            if (d == ',') {
                eat();
                int e = peek_ws();
                // Closing brackets are accepted only before a comma is eaten, so one that comes
                // right after it is refused here.
                if (e == close) return syntax_error("trailing comma");
                if (!in_array && !member_key(e, true)) return false;
                // Leaves only the inner loop; the outer one then reads the next element or member
                // value, and also reports a text that ends after an array comma.
                break;
            }
            if (d < 0) return syntax_error(in_array ? "EOF while parsing a list" : "EOF while parsing an object");
            return syntax_error(in_array ? "expected `,` or `]`" : "expected `,` or `}`");
        }
    }
}

}  // namespace zelvora::json_detail
