#pragma once
// Byte-level JSON reader shared by the record reader and the generic-value
// reader. It works on byte offsets and computes line and column only when a
// failure is reported. Every operation returns false once a failure is
// recorded; the first failure is kept.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace zelvora::json_detail {

struct Number {
    enum Kind { Unsigned, Signed, Float } kind = Unsigned;
    uint64_t u = 0;  // Unsigned: any value
    int64_t i = 0;   // Signed: always negative
    double f = 0.0;  // Float: fraction, exponent, -0, or outside the 64-bit range
};

class Reader {
public:
    explicit Reader(std::string_view text) : text_(text) {}

    // Skips white space; the next byte, or -1 at the end of the text.
    int peek_ws() {
        while (pos_ < text_.size()) {
            char c = text_[pos_];
            if (c != ' ' && c != '\n' && c != '\t' && c != '\r') return static_cast<unsigned char>(c);
            ++pos_;
        }
        return -1;
    }
    void eat() { ++pos_; }

    // A failure at the next byte (or at the end of the text).
    bool syntax_error(std::string message);
    // A failure at the last byte read.
    bool error_here(std::string message);

    // The rest of true/false/null after its first byte was eaten.
    bool parse_ident(std::string_view rest);
    // A number starting at the next byte ('-' or a digit).
    bool parse_number(Number& out);
    // A string whose opening quote was eaten. The view stays valid until the
    // next string is read.
    bool parse_string(std::string_view& out);
    bool parse_colon();
    // One well-formed value of any shape, dropped. Iterative: nesting depth
    // costs one byte of heap per level, never stack.
    bool skip_value();
    // Reads the value at the next byte to name it, then fails with
    // "invalid type: <found>, expected <expected>".
    bool invalid_type(std::string_view expected);

    // "<message> at line L column C" of the recorded failure.
    std::string error_message() const;

private:
    bool scan_number(Number* out);
    bool fail_at(size_t index, std::string message);

    std::string_view text_;
    size_t pos_ = 0;
    std::string scratch_;
    std::string message_;
    size_t error_index_ = 0;
    bool failed_ = false;
};

// The words that name a number found where another kind was expected.
std::string number_words(const Number& n);
// The words that name a string: the text quoted, with escapes.
std::string string_words(std::string_view s);

}  // namespace zelvora::json_detail
