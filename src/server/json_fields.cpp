/*
 * Turns a request body into a JsonValue and looks up single members in it, checking the kind
 * before each get so that a wrong kind shows in the return value.
 */
#include "server/json_fields.h"

#include <limits>

#include "server/respond.h"

namespace zelvora {

std::optional<int64_t> json_int64(const JsonValue& object, const char* key) {
    if (!object.is_object()) return std::nullopt;
    auto it = object.find(key);
    if (it == object.end() || !it->is_number_integer()) return std::nullopt;
    if (it->is_number_unsigned()) {
        const auto u = it->get<uint64_t>();
        // Without this test an unsigned 9223372036854775808 would turn negative in the cast;
        // 9223372036854775807 is the largest value that passes.
        if (u > static_cast<uint64_t>(std::numeric_limits<int64_t>::max())) return std::nullopt;
        return static_cast<int64_t>(u);
    }
    return it->get<int64_t>();
}

Result<std::optional<std::string>> optional_text(const JsonValue& object, const char* key, std::string_view label) {
    if (!object.is_object()) return std::optional<std::string>();
    auto it = object.find(key);
    if (it == object.end() || it->is_null()) return std::optional<std::string>();
    // Absent and null have already returned an empty optional, so only a present value of another
    // kind is refused.
    if (!it->is_string()) return fail(std::string(label) + " must be a text");
    return std::optional<std::string>(it->get<std::string>());
}

Result<JsonValue> body_json(const HttpRequest& req) {
    auto text = read_body_text(req);
    if (!text) return text.take_error();
    return parse_json(*text);
}

}  // namespace zelvora
