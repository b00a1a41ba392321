#pragma once
// Members of the plain JSON bodies that the handlers read (not records):
// each reader tells a member left out from one of the wrong kind, so that
// a wrong kind is refused by name instead of being taken for "none".
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "models/json.h"
#include "models/result.h"
#include "server/http_message.h"

namespace zelvora {

// A JSON integer that fits a signed 64-bit integer; nothing otherwise (also
// when `object` is no object).
std::optional<int64_t> json_int64(const JsonValue& object, const char* key);

// A member that may be left out (or null) but, when given, is a JSON
// string; the error names it as `label`.
Result<std::optional<std::string>> optional_text(const JsonValue& object, const char* key, std::string_view label);

// The whole body read as UTF-8 text and parsed as JSON.
Result<JsonValue> body_json(const HttpRequest& req);

}  // namespace zelvora
