#pragma once
// The GST state codes: the first two digits of every GSTIN name the state
// that registered it, and a place of supply is written as one of them.
#include <optional>
#include <string>
#include <string_view>

namespace zelvora {

// The state's name for a two-digit code ("27" -> "Maharashtra"); none for a
// code that names no state.
std::optional<std::string_view> gst_state_name(std::string_view code);

// The state code a GSTIN carries: its first two characters when the GSTIN
// is fifteen characters long and they are digits naming a state.
std::optional<std::string> gstin_state_code(std::string_view gstin);

// A GSTIN trimmed of surrounding blanks is fifteen characters: the party is
// registered.
bool is_registered_gstin(std::string_view gstin);

// Why a party's state and state code contradict its GSTIN, or none when
// they agree (or when there is no GSTIN or no state to compare).
std::optional<std::string> gstin_state_conflict(std::string_view gstin, std::string_view state,
                                                std::string_view state_code);

}  // namespace zelvora
