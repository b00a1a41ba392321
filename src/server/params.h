#pragma once
// The query string of a request, split once into name=value pairs. Names
// are matched exactly, after percent-decoding: "id" is not found inside
// "company_id" or "paid". Text values are percent-decoded; numbers and dates
// are read as written in the target, so "%32" is no number.
//
// A name given more than once: the first occurrence is the value. The
// company a request acts on is stricter (company_scope.h): a repeated
// company_id is refused, since a write must name one company.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "models/date.h"
#include "models/result.h"

namespace zelvora {

class QueryParams {
public:
    // The pairs of the text after the first "?" of `target`, split at "&".
    // A piece without "=" is a name with an empty value; empty pieces are
    // passed over.
    explicit QueryParams(std::string_view target);

    bool has(std::string_view name) const { return find(name) != nullptr; }
    std::size_t count(std::string_view name) const;

    // The first value, percent-decoded.
    std::optional<std::string> text(std::string_view name) const;
    // The first value exactly as the target holds it.
    std::optional<std::string> raw(std::string_view name) const;

    // The checked readers: nothing when the name is absent; an error that
    // names the parameter when its value is not of the form.
    // An optional sign and digits that fit in 64 bits.
    Result<std::optional<int64_t>> integer(std::string_view name) const;
    // Digits only, above zero: the id of a record.
    Result<std::optional<int64_t>> id(std::string_view name) const;
    // A real calendar day written YYYY-MM-DD; an empty value counts as absent.
    Result<std::optional<Date>> date(std::string_view name) const;

private:
    struct Pair {
        std::string name;  // decoded
        std::string raw;   // as written
    };
    const Pair* find(std::string_view name) const;
    std::vector<Pair> pairs_;
};

// An optional sign and one or more ASCII digits that fit in 64 bits.
std::optional<int64_t> parse_int64(std::string_view text);

// Percent-decoding of one query value: "+" is a space, %XX a byte, a "%"
// without two hex digits stays "%" and the characters examined after it are
// dropped; bytes that are not UTF-8 become U+FFFD.
std::string decode_param(std::string_view value);

}  // namespace zelvora
