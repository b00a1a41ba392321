/*
 * Fills a record from JSON by recursive descent over its field list. read_record looks at the
 * first byte and picks the object or positional form; both hand each member to read_field, which
 * chooses a reader by the member's type and comes back to read_record for nested records, directly
 * or through read_list. They share one Reader, which holds the position and the first failure. A
 * false return means that failure is recorded, so callers stop at once, and the output may then be
 * partly filled.
 */
#pragma once
// Reading field-listed records straight from JSON text, one pass, no
// intermediate document: object form (exact keys, duplicates refused,
// undeclared keys skipped, missing keys left at their zero values) and the
// positional array form.
#include <cstdint>
#include <cstring>
#include <limits>
#include <optional>
#include <string>
#include <type_traits>
#include <vector>

#include "models/json_reader.h"
#include "models/json_writer.h"
#include "models/money.h"
#include "models/record_fields.h"

namespace zelvora::json_detail {

// Declared ahead because lists and records call it for their members while it calls them in turn.
template <class T>
bool read_field(Reader& rd, T& out);

// A money field is held to the paisa from the moment it is read (halves
// away from zero); a figure beyond what the books hold is left as written,
// for the books' own check to refuse by its real size.
template <class T>
void round_if_money(std::string_view key, T& field) {
    // Rounding needs the member's name, so the record readers call this after a successful read.
    // Only plain double members are touched. A money field read as 1.239 becomes 1.24; when no
    // exact amount comes back, the field keeps its value.
    if constexpr (std::is_same_v<T, double>) {
        if (is_money_field(key))
            if (auto m = Money::exact_from_rupees(field)) field = m->rupees();
    }
}

template <class T>
constexpr std::string_view integer_words() {
    if constexpr (sizeof(T) == 8) {
        return "i64";
    } else {
        // An 8- or 16-bit member stops the build here rather than being reported under the wrong
        // name.
        static_assert(sizeof(T) == 4, "only 32- and 64-bit integer fields are read");
        return "i32";
    }
}

template <class T>
bool read_integer(Reader& rd, T& out) {
    Number n;
    if (!rd.parse_number(n)) return false;
    constexpr auto lo = std::numeric_limits<T>::min();
    constexpr auto hi = std::numeric_limits<T>::max();
    // The range is checked in 64 bits before narrowing. For a 32-bit field, 3000000000 exceeds
    // 2147483647 and leaves the switch for the "invalid value" error. Both 1.0 and -0 arrive as
    // Float, so an integer field refuses them as a wrong type.
    switch (n.kind) {
        case Number::Unsigned:
            if (n.u <= static_cast<uint64_t>(hi)) {
                out = static_cast<T>(n.u);
                return true;
            }
            break;
        case Number::Signed:
            if (n.i >= static_cast<int64_t>(lo)) {
                out = static_cast<T>(n.i);
                return true;
            }
            break;
        case Number::Float:
            return rd.error_here("invalid type: " + number_words(n) + ", expected " +
                                 std::string(integer_words<T>()));
    }
    return rd.error_here("invalid value: " + number_words(n) + ", expected " +
                         std::string(integer_words<T>()));
}

// Elements of a list field: "[", fields separated by ",", "]".
template <class T>
bool read_list(Reader& rd, std::vector<T>& out) {
    // The caller has already peeked the bracket, so it is eaten unchecked.
    rd.eat();  // '['
    bool first = true;
    for (;;) {
        int c = rd.peek_ws();
        if (c == ']') {
            rd.eat();
            return true;
        }
        // A comma before the first element is not consumed here; it reaches read_field, which
        // refuses it as the start of a value.
        if (c == ',' && !first) {
            rd.eat();
            c = rd.peek_ws();
            if (c == ']') return rd.syntax_error("trailing comma");
            if (c < 0) return rd.syntax_error("EOF while parsing a value");
        } else if (c < 0) {
            return rd.syntax_error("EOF while parsing a list");
        } else if (!first) {
            return rd.syntax_error("expected `,` or `]`");
        }
        first = false;
        // The element is read in place at the back of the list. Existing elements are not cleared,
        // and a failed read leaves the new one behind.
        out.emplace_back();
        if (!read_field(rd, out.back())) return false;
    }
}

template <FieldRecord R>
bool read_object(Reader& rd, R& out) {
    rd.eat();  // '{'
    // One bit per field in visiting order, which limits R to 64 fields.
    uint64_t seen = 0;
    bool first = true;
    for (;;) {
        int c = rd.peek_ws();
        if (c == '}') {
            rd.eat();
            return true;
        }
        if (c == ',' && !first) {
            rd.eat();
            c = rd.peek_ws();
            if (c == '}') return rd.syntax_error("trailing comma");
            if (c < 0) return rd.syntax_error("EOF while parsing a value");
        } else if (c < 0) {
            return rd.syntax_error("EOF while parsing an object");
        } else if (!first) {
            return rd.syntax_error("expected `,` or `}`");
        }
        first = false;
        if (c != '"') return rd.syntax_error("key must be a string");
        rd.eat();
        std::string_view key;
        if (!rd.parse_string(key)) return false;

        bool matched = false;
        bool ok = true;
        unsigned index = 0;
        visit_fields(out, [&](std::string_view name, auto& field) {
            // Testing matched first matters: key is a view that lasts only until the next string
            // is read, so it must not be looked at again once the value has been parsed.
            if (!matched && name.size() == key.size() &&
                std::memcmp(name.data(), key.data(), key.size()) == 0) {
                matched = true;
                const uint64_t bit = uint64_t{1} << index;
                // The check comes before the colon, so a second "id" fails at its key and its
                // value is not read.
                if (seen & bit) {
                    ok = rd.error_here("duplicate field `" + std::string(key) + "`");
                } else {
                    seen |= bit;
                    ok = rd.parse_colon() && read_field(rd, field);
                    // Uses name, not key, since reading the value may have overwritten the text
                    // behind key.
                    if (ok) round_if_money(name, field);
                }
            }
            ++index;
        });
        if (!ok) return false;
        // A skipped member must still be well formed, and consuming its value brings the next
        // comma or brace into place. Repeats of an undeclared key are not noticed, as they have no
        // bit in seen.
        if (!matched && !(rd.parse_colon() && rd.skip_value())) return false;
    }
}

template <FieldRecord R>
bool read_positional(Reader& rd, R& out) {
    rd.eat();  // '['
    bool first = true;
    bool ended = false;
    bool ok = true;
    visit_fields(out, [&](std::string_view name, auto& field) {
        // The visit runs on over the remaining fields after a failure or the closing bracket, so
        // each later call must do nothing.
        if (!ok || ended) return;
        int c = rd.peek_ws();
        if (c == ']') {
            // The bracket is only peeked, not eaten; the check after the visit finds it again and
            // consumes it. With three fields, [1,2] sets two and leaves the third.
            ended = true;  // the remaining fields keep their zero values
            return;
        }
        if (c == ',' && !first) {
            rd.eat();
            c = rd.peek_ws();
            if (c == ']') {
                ok = rd.syntax_error("trailing comma");
                return;
            }
            if (c < 0) {
                ok = rd.syntax_error("EOF while parsing a value");
                return;
            }
        } else if (c < 0) {
            ok = rd.syntax_error("EOF while parsing a list");
            return;
        } else if (!first) {
            ok = rd.syntax_error("expected `,` or `]`");
            return;
        }
        first = false;
        ok = read_field(rd, field);
        if (ok) round_if_money(name, field);
    });
    if (!ok) return false;
    int c = rd.peek_ws();
    if (c == ']') {
        rd.eat();
        return true;
    }
    // Every field is filled but the list goes on: for three fields, [1,2,3,] is a "trailing comma"
    // and [1,2,3,4] has "trailing characters".
    if (c == ',') {
        rd.eat();
        return rd.syntax_error(rd.peek_ws() == ']' ? "trailing comma" : "trailing characters");
    }
    return rd.syntax_error(c < 0 ? "EOF while parsing a list" : "trailing characters");
}

template <FieldRecord R>
bool read_record(Reader& rd, R& out) {
    int c = rd.peek_ws();
    if (c < 0) return rd.syntax_error("EOF while parsing a value");
    if (c == '{') return read_object(rd, out);
    if (c == '[') return read_positional(rd, out);
    return rd.invalid_type("struct " + std::string(record_name(std::type_identity<R>{})));
}

template <class T>
bool read_field(Reader& rd, T& out) {
    // Records go first because read_record does its own peek and end-of-text check.
    if constexpr (FieldRecord<T>) {
        return read_record(rd, out);
    } else {
        int c = rd.peek_ws();
        if (c < 0) return rd.syntax_error("EOF while parsing a value");
        if constexpr (is_optional<T>::value) {
            // Only optional members take null; for a plain string or number it is an invalid type.
            if (c == 'n') {
                rd.eat();
                if (!rd.parse_ident("ull")) return false;
                out.reset();
                return true;
            }
            // Peeking consumed nothing, so the inner read starts at the same byte.
            if (!out) out.emplace();
            return read_field(rd, *out);
        } else if constexpr (std::is_same_v<T, bool>) {
            if (c == 't' || c == 'f') {
                rd.eat();
                if (!rd.parse_ident(c == 't' ? "rue" : "alse")) return false;
                out = c == 't';
                return true;
            }
            return rd.invalid_type("a boolean");
        } else if constexpr (std::is_integral_v<T> && std::is_signed_v<T>) {
            if (c == '-' || (c >= '0' && c <= '9')) return read_integer(rd, out);
            return rd.invalid_type(integer_words<T>());
        } else if constexpr (std::is_same_v<T, double>) {
            if (c == '-' || (c >= '0' && c <= '9')) {
                Number n;
                if (!rd.parse_number(n)) return false;
                // Whole numbers above 2^53 may lose their last digits here: 9007199254740993
                // becomes 9007199254740992.
                out = n.kind == Number::Unsigned ? static_cast<double>(n.u)
                      : n.kind == Number::Signed ? static_cast<double>(n.i)
                                                 : n.f;
                return true;
            }
            return rd.invalid_type("f64");
        } else if constexpr (std::is_same_v<T, std::string>) {
            if (c == '"') {
                rd.eat();
                std::string_view s;
                if (!rd.parse_string(s)) return false;
                // Copied, because the view dies when the next string is read.
                out.assign(s.data(), s.size());
                return true;
            }
            return rd.invalid_type("a string");
        } else if constexpr (is_vector<T>::value) {
            if (c == '[') return read_list(rd, out);
            return rd.invalid_type("a sequence");
        } else {
            // The condition depends on T, so it fires only when a member of an unsupported type is
            // actually read.
            static_assert(sizeof(T) == 0, "field kind cannot be read");
        }
    }
}

}  // namespace zelvora::json_detail
