#pragma once
// How handlers read values out of the raw request target. The target is
// searched literally, path included, exactly as received.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace zelvora {

// The text after the first occurrence of `key` (such as "limit=") up to the
// next "&" or the end; nothing when the key does not occur. Not decoded.
std::optional<std::string_view> query_param(std::string_view target, std::string_view key);

// The value after the first occurrence of `key` (up to a second occurrence
// of the key, then cut at "&") read as a signed 64-bit integer; `fallback`
// when the key is missing or the value is not such an integer. The key is
// found anywhere, so "id=" also matches inside "company_id=".
int64_t id_param(std::string_view target, std::string_view key, int64_t fallback);

// The company a books request names with "company_id=", company 1 when it
// names none (or no valid id).
int64_t company_param(std::string_view target);

// An optional sign and one or more ASCII digits that fit in 64 bits.
std::optional<int64_t> parse_int64(std::string_view text);

// Percent-decoding of one query value: "+" is a space, %XX a byte, a "%"
// without two hex digits stays "%" and the characters examined after it are
// dropped; bytes that are not UTF-8 become U+FFFD.
std::string decode_param(std::string_view value);

}  // namespace zelvora
