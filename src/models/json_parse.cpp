// Reading whole texts: the received records and generic values.
#include <string>

#include "models/json.h"
#include "models/json_record_reader.h"

namespace zelvora {

using json_detail::Number;
using json_detail::Reader;

// Reads one record and then insists that nothing but white space follows. The reader holds the
// message and position of a failure, so the error text is taken from it before it goes out of
// scope.
template <class R>
Result<R> from_json(std::string_view text) {
    Reader rd(text);
    R record;
    if (!json_detail::read_record(rd, record)) return fail(rd.error_message());
    if (rd.peek_ws() >= 0) {
        rd.syntax_error("trailing characters");
        return fail(rd.error_message());
    }
    return record;
}

// The template body is visible only in this source file, so each record type read elsewhere needs
// an instantiation here; without one, the program fails to link.
template Result<Company> from_json<Company>(std::string_view);
template Result<Ledger> from_json<Ledger>(std::string_view);
template Result<StockItem> from_json<StockItem>(std::string_view);
template Result<Godown> from_json<Godown>(std::string_view);
template Result<CostCentre> from_json<CostCentre>(std::string_view);
template Result<Voucher> from_json<Voucher>(std::string_view);
template Result<VoucherEntry> from_json<VoucherEntry>(std::string_view);
template Result<InventoryEntry> from_json<InventoryEntry>(std::string_view);

namespace {

// Generic values nest at most this deep, which keeps the recursion below
// (and the recursive writer) far from the stack's limit.
constexpr int kMaxDepth = 128;

// Chooses by the first character after white space and fills the value in place, calling itself
// for nested values. On failure it returns false and may leave a half-built value, which
// parse_json drops.
bool parse_value(Reader& rd, JsonValue& out, int depth) {
    int c = rd.peek_ws();
    switch (c) {
        case -1: return rd.syntax_error("EOF while parsing a value");
        case 'n':
            rd.eat();
            out = nullptr;
            // Only the first letter has been consumed, so the rest of the word is checked here.
            // The value is already set, which does no harm because a mismatch fails the whole
            // parse.
            return rd.parse_ident("ull");
        case 't':
            rd.eat();
            out = true;
            return rd.parse_ident("rue");
        case 'f':
            rd.eat();
            out = false;
            return rd.parse_ident("alse");
        case '"': {
            rd.eat();
            std::string_view s;
            if (!rd.parse_string(s)) return false;
            out = std::string(s);
            return true;
        }
        case '[':
        case '{': {
            // The outermost container has depth 0, so 128 nested levels are accepted and the 129th
            // fails. Plain values inside the deepest container are still read.
            if (depth >= kMaxDepth) return rd.syntax_error("recursion limit exceeded");
            rd.eat();
            const bool is_array = c == '[';
            const int close = is_array ? ']' : '}';
            out = is_array ? JsonValue::array() : JsonValue::object();
            // Tells an opening position from one that needs a comma. "[]" closes at once and "[1
            // 2]" fails for want of a comma, while in "[,1]" the comma falls through and is
            // refused as a value.
            bool first = true;
            for (;;) {
                int d = rd.peek_ws();
                if (d == close) {
                    rd.eat();
                    return true;
                }
                if (d == ',' && !first) {
                    rd.eat();
                    // The next character is read again because the object branch below tests it as
                    // the start of a key. Checking for the closing bracket here is what refuses
                    // "[1,]".
                    d = rd.peek_ws();
                    if (d == close) return rd.syntax_error("trailing comma");
                    if (d < 0) return rd.syntax_error("EOF while parsing a value");
                } else if (d < 0) {
                    return rd.syntax_error(is_array ? "EOF while parsing a list" : "EOF while parsing an object");
                } else if (!first) {
                    return rd.syntax_error(is_array ? "expected `,` or `]`" : "expected `,` or `}`");
                }
                first = false;
                if (is_array) {
                    // Appends an empty slot first and parses straight into it, which avoids moving
                    // a finished subtree. The reference stays valid because the nested call
                    // changes only that slot, not this array.
                    out.push_back(JsonValue());
                    if (!parse_value(rd, out.back(), depth + 1)) return false;
                    continue;
                }
                if (d != '"') return rd.syntax_error("key must be a string");
                rd.eat();
                std::string_view key_view;
                if (!rd.parse_string(key_view)) return false;
                // Makes an owned copy of the key before reading on, so it does not depend on how
                // long the reader's view lasts.
                std::string key(key_view);
                if (!rd.parse_colon()) return false;
                // A repeated key replaces the earlier value, as setting a key does.
                if (!parse_value(rd, out[key], depth + 1)) return false;
            }
        }
        default:
            if (c == '-' || (c >= '0' && c <= '9')) {
                Number n;
                if (!rd.parse_number(n)) return false;
                if (n.kind == Number::Unsigned) {
                    // Values that fit are stored as signed, so ordinary positive and negative
                    // integers share one type. 9223372036854775807 is still signed; one more stays
                    // unsigned rather than overflowing.
                    if (n.u <= static_cast<uint64_t>(INT64_MAX)) {
                        out = static_cast<int64_t>(n.u);
                    } else {
                        out = n.u;
                    }
                } else if (n.kind == Number::Signed) {
                    out = n.i;
                } else {
                    out = n.f;
                }
                return true;
            }
            return rd.syntax_error("expected value");
    }
}

}  // namespace

// Any kind of value may stand at the top level, so "5" is accepted. Empty text fails with the
// end-of-input message, and anything left after the first value, as in "{} x", fails too.
Result<JsonValue> parse_json(std::string_view text) {
    Reader rd(text);
    JsonValue value;
    if (!parse_value(rd, value, 0)) return fail(rd.error_message());
    if (rd.peek_ws() >= 0) {
        rd.syntax_error("trailing characters");
        return fail(rd.error_message());
    }
    return value;
}

}  // namespace zelvora
