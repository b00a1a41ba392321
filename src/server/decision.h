#pragma once
// Smart-entry classification: the client of the optional local decision
// service, and the keyword rule engine that answers when that service is
// away or talks nonsense.
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "models/json.h"
#include "models/result.h"

namespace zelvora {

struct DecisionService {
    uint16_t port = 9195;  // always on 127.0.0.1
    std::chrono::milliseconds read_timeout{15000};
    std::chrono::milliseconds write_timeout{2500};
};

// Largest decide request the server takes; a sentence or a pasted bank SMS
// is far below it.
inline constexpr std::size_t kDecisionBodyLimit = 64 * 1024;

// One request on a connection of its own ("Connection: close"); returns the
// answer's text after the first blank line (the whole answer when there is
// none) or the error text. The status line is not examined. Connecting is
// bounded by the write time-out; the whole answer must arrive within the
// read time-out.
Result<std::string> query_rav_service(const DecisionService& service, std::string_view path, std::string_view method,
                                      std::optional<std::string_view> body);

// The request text that query_rav_service sends.
std::string rav_request_text(std::string_view path, std::string_view method, std::optional<std::string_view> body);

// The keyword rule engine's decision for `text`, in the service's reply
// shape. Never fails.
JsonValue fallback_rav_decide(std::string_view text);

// The lower-case form in which needles are looked for. ASCII letters fold;
// of the other characters only those whose lower case holds an ASCII letter
// (KELVIN SIGN, LATIN CAPITAL I WITH DOT ABOVE) can change a match, so they
// fold too; every other character cannot meet an ASCII needle either way and
// is kept.
std::string fold_for_needles(std::string_view text);

}  // namespace zelvora
