/*
 * Produces JSON text by appending to a string, either compact or indented. JsonWriter keeps a
 * stack with one flag per open container, and each value or key first passes through before_value,
 * which uses that stack to place commas and line breaks. write_value walks a generic value and
 * drives the writer, calling itself for nested data. Numbers and strings get their final spelling
 * in format_double and append_json_string.
 */
#include "models/json_writer.h"

#include <charconv>
#include <cmath>
#include <cstring>

#include "models/json.h"

namespace zelvora {

namespace {

constexpr char kHex[] = "0123456789abcdef";

}  // namespace

// Rewrites the scientific digits in fixed form when the exponent is from -5 to 15: 1e15 becomes
// 1000000000000000.0, while 1e16 stays 1e+16. Infinities and NaN become null because JSON has no
// number for them.
std::string format_double(double value) {
    if (!std::isfinite(value)) return "null";
    // Shortest digits that read back to the same double, in d.ddde±X form.
    char buf[64];
    auto res = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::scientific);
    std::string_view sci(buf, static_cast<size_t>(res.ptr - buf));

    std::string out;
    size_t i = 0;
    if (sci[i] == '-') {
        out.push_back('-');
        ++i;
    }
    // The digits are collected without the point, which the exponent will place again: 1.25e+02
    // gives "125" and exponent 2.
    std::string digits;
    while (i < sci.size() && sci[i] != 'e') {
        if (sci[i] != '.') digits.push_back(sci[i]);
        ++i;
    }
    int exponent = 0;
    // from_chars accepts a minus sign but not a plus, so a plus has to be stepped over.
    std::from_chars(sci.data() + i + 1 + (sci[i + 1] == '+' ? 1 : 0), sci.data() + sci.size(), exponent);

    if (exponent >= -5 && exponent <= 15) {
        if (exponent >= 0) {
            size_t int_len = static_cast<size_t>(exponent) + 1;
            // All digits lie before the point, so zeros fill the gap: 1500 has digits "15" and
            // int_len 4, giving 1500.0. The added ".0" makes the number read back as a float and
            // not as an integer.
            if (digits.size() <= int_len) {
                out += digits;
                out.append(int_len - digits.size(), '0');
                out += ".0";
            } else {
                out.append(digits, 0, int_len);
                out.push_back('.');
                out.append(digits, int_len, std::string::npos);
            }
        } else {
            out += "0.";
            // An exponent of -1 needs no zeros after the point and -5 needs four, so 1e-5 becomes
            // 0.00001.
            out.append(static_cast<size_t>(-exponent - 1), '0');
            out += digits;
        }
    } else {
        out.push_back(digits[0]);
        if (digits.size() > 1) {
            out.push_back('.');
            out.append(digits, 1, std::string::npos);
        }
        out.push_back('e');
        out.push_back(exponent < 0 ? '-' : '+');
        // Printing the integer drops the padding that to_chars adds, so e-06 comes out as e-6.
        out += std::to_string(exponent < 0 ? -exponent : exponent);
    }
    return out;
}

// Unchanged bytes are copied in runs, broken only where an escape is needed. For a"b the quote at
// index 1 flushes the a, run moves to 2, and the final append adds the b.
void append_json_string(std::string& out, std::string_view text) {
    out.push_back('"');
    size_t run = 0;  // start of the pending run of bytes copied unchanged
    for (size_t i = 0; i < text.size(); ++i) {
        unsigned char c = static_cast<unsigned char>(text[i]);
        // Bytes from 0x80 up pass unchanged, so UTF-8 text is not escaped.
        if (c >= 0x20 && c != '"' && c != '\\') continue;
        out.append(text.data() + run, i - run);
        run = i + 1;
        switch (c) {
            case '"': out += "\\\""; break;
            case '\\': out += "\\\\"; break;
            case '\b': out += "\\b"; break;
            case '\t': out += "\\t"; break;
            case '\n': out += "\\n"; break;
            case '\f': out += "\\f"; break;
            case '\r': out += "\\r"; break;
            default:
                out += "\\u00";
                out.push_back(kHex[c >> 4]);
                out.push_back(kHex[c & 0xF]);
        }
    }
    out.append(text.data() + run, text.size() - run);
    out.push_back('"');
}

void JsonWriter::newline_indent(size_t depth) {
    out_.push_back('\n');
    out_.append(depth * 2, ' ');
}

// Runs before every key and value. Writing {"a":1,"b":2}, the key a sets the member flag, the
// value 1 only clears after_key_, and the key b finds the flag set and adds the comma. A value at
// the top level needs no separator.
void JsonWriter::before_value() {
    if (after_key_) {
        after_key_ = false;
        return;
    }
    if (has_members_.empty()) return;
    if (has_members_.back()) out_.push_back(',');
    has_members_.back() = true;
    if (pretty_) newline_indent(has_members_.size());
}

void JsonWriter::open(char bracket) {
    // Must come before the push, because the new container counts as a member of its parent and
    // not of itself.
    before_value();
    out_.push_back(bracket);
    has_members_.push_back(false);
}

void JsonWriter::close(char bracket) {
    bool had = !has_members_.empty() && has_members_.back();
    // Popped before the indent, so the closing bracket lines up with the level that holds the
    // container. An empty container gets no line break and stays as a bare pair of brackets, even
    // in pretty form.
    if (!has_members_.empty()) has_members_.pop_back();
    if (pretty_ && had) newline_indent(has_members_.size());
    out_.push_back(bracket);
}

void JsonWriter::key(std::string_view name) {
    before_value();
    append_json_string(out_, name);
    out_ += pretty_ ? ": " : ":";
    // Tells the next before_value that the separator is already written; a value has to follow.
    after_key_ = true;
}

void JsonWriter::null_value() {
    before_value();
    out_ += "null";
}

void JsonWriter::bool_value(bool v) {
    before_value();
    out_ += v ? "true" : "false";
}

void JsonWriter::int_value(int64_t v) {
    before_value();
    // The longest 64-bit integer takes 20 characters, sign included. to_chars adds no terminator,
    // so the end comes from res.ptr.
    char buf[24];
    auto res = std::to_chars(buf, buf + sizeof buf, v);
    out_.append(buf, res.ptr);
}

void JsonWriter::uint_value(uint64_t v) {
    before_value();
    char buf[24];
    auto res = std::to_chars(buf, buf + sizeof buf, v);
    out_.append(buf, res.ptr);
}

void JsonWriter::double_value(double v) {
    before_value();
    out_ += format_double(v);
}

void JsonWriter::string_value(std::string_view v) {
    before_value();
    append_json_string(out_, v);
}

// ---- Generic values ----

void write_value(JsonWriter& w, const JsonValue& v) {
    using T = JsonValue::value_t;
    // The type is known in each case, so get_ptr can reach the stored value directly without
    // copying it.
    switch (v.type()) {
        case T::object:
            w.begin_object();
            for (auto it = v.begin(); it != v.end(); ++it) {
                w.key(it.key());
                write_value(w, it.value());
            }
            w.end_object();
            break;
        case T::array:
            w.begin_array();
            for (const auto& element : v) write_value(w, element);
            w.end_array();
            break;
        case T::string: w.string_value(*v.get_ptr<const std::string*>()); break;
        case T::boolean: w.bool_value(*v.get_ptr<const bool*>()); break;
        case T::number_integer: w.int_value(*v.get_ptr<const int64_t*>()); break;
        case T::number_unsigned: w.uint_value(*v.get_ptr<const uint64_t*>()); break;
        case T::number_float: w.double_value(*v.get_ptr<const double*>()); break;
        // JSON has no binary type, so the bytes are written as an array of numbers: 1 and 255 give
        // [1,255].
        case T::binary:
            w.begin_array();
            for (uint8_t byte : *v.get_ptr<const JsonValue::binary_t*>()) w.uint_value(byte);
            w.end_array();
            break;
        case T::null:
        case T::discarded:
        default: w.null_value(); break;
    }
}

// The writer appends to the local string, which is complete once write_value returns.
std::string dump_json(const JsonValue& value) {
    std::string out;
    out.reserve(128);
    JsonWriter w(out);
    write_value(w, value);
    return out;
}

// Puts each member on its own line, indented by two spaces per level, with no newline at the end
// of the text.
std::string dump_json_pretty(const JsonValue& value) {
    std::string out;
    out.reserve(256);
    JsonWriter w(out, true);
    write_value(w, value);
    return out;
}

}  // namespace zelvora
