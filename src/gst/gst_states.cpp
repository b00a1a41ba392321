/*
 * Looks up GST state codes and checks a party's written state against the one its GSTIN carries.
 * The other functions build on `trim` and on the table behind `gst_state_name`: `gstin_state_code`
 * accepts a prefix only if the table knows it, and `gstin_state_conflict` starts from that code.
 * The GSTIN is tested for length and state prefix alone; its remaining characters are not
 * examined.
 */
#include "gst/gst_states.h"

#include <array>
#include <cctype>
#include <utility>

namespace zelvora {

namespace {

using Row = std::pair<std::string_view, std::string_view>;

// Codes are kept as text because the leading zero counts: "01" is found, "1" is not. The names are
// views of literals, so a returned name stays valid for the whole run.
constexpr std::array<Row, 40> kStates = {{
    {"01", "Jammu and Kashmir"}, {"02", "Himachal Pradesh"}, {"03", "Punjab"},
    {"04", "Chandigarh"}, {"05", "Uttarakhand"}, {"06", "Haryana"},
    {"07", "Delhi"}, {"08", "Rajasthan"}, {"09", "Uttar Pradesh"},
    {"10", "Bihar"}, {"11", "Sikkim"}, {"12", "Arunachal Pradesh"},
    {"13", "Nagaland"}, {"14", "Manipur"}, {"15", "Mizoram"},
    {"16", "Tripura"}, {"17", "Meghalaya"}, {"18", "Assam"},
    {"19", "West Bengal"}, {"20", "Jharkhand"}, {"21", "Odisha"},
    {"22", "Chhattisgarh"}, {"23", "Madhya Pradesh"}, {"24", "Gujarat"},
    {"25", "Daman and Diu"}, {"26", "Dadra and Nagar Haveli and Daman and Diu"},
    {"27", "Maharashtra"}, {"28", "Andhra Pradesh (Before Division)"}, {"29", "Karnataka"},
    {"30", "Goa"}, {"31", "Lakshadweep"}, {"32", "Kerala"},
    {"33", "Tamil Nadu"}, {"34", "Puducherry"}, {"35", "Andaman and Nicobar Islands"},
    {"36", "Telangana"}, {"37", "Andhra Pradesh"}, {"38", "Ladakh"},
    {"97", "Other Territory"}, {"99", "Centre Jurisdiction"},
}};

// Returns a view into the caller's text, so the result must not outlive it.
std::string_view trim(std::string_view s) {
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.front()))) s.remove_prefix(1);
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back()))) s.remove_suffix(1);
    return s;
}

std::string lower(std::string_view s) {
    std::string out;
    for (char c : s)
        if (!std::isspace(static_cast<unsigned char>(c)) && c != '&')
            out += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

}  // namespace

std::optional<std::string_view> gst_state_name(std::string_view code) {
    code = trim(code);
    for (const auto& [c, name] : kStates)
        if (c == code) return name;
    return std::nullopt;
}

bool is_registered_gstin(std::string_view gstin) { return trim(gstin).size() == 15; }

std::optional<std::string> gstin_state_code(std::string_view gstin) {
    gstin = trim(gstin);
    if (gstin.size() != 15) return std::nullopt;
    std::string code(gstin.substr(0, 2));
    if (!gst_state_name(code)) return std::nullopt;
    return code;
}

std::optional<std::string> gstin_state_conflict(std::string_view gstin, std::string_view state,
                                                std::string_view state_code) {
    auto code = gstin_state_code(gstin);
    if (!code) return std::nullopt;
    // Dereferencing is sound here because `gstin_state_code` returns a code only after finding its
    // name.
    const std::string_view name = *gst_state_name(*code);
    // The code is compared before the name, so when both disagree the message speaks of the code.
    // A blank code or state is not compared.
    if (!trim(state_code).empty() && trim(state_code) != *code)
        return "State code " + std::string(trim(state_code)) + " contradicts the GSTIN, which is registered in " +
               std::string(name) + " (" + *code + ")";
    // "and" and "&" are both written, so names are compared without blanks or "&".
    std::string given = lower(state), wanted = lower(name);
    // Removes "and" wherever it occurs, even inside a word, which is harmless because both sides
    // get the same treatment: "Andaman & Nicobar Islands" and "Andaman and Nicobar Islands" both
    // end as "amannicobarislands".
    auto drop_and = [](std::string s) {
        for (auto at = s.find("and"); at != std::string::npos; at = s.find("and")) s.erase(at, 3);
        return s;
    };
    if (!trim(state).empty() && drop_and(given) != drop_and(wanted))
        return "State " + std::string(trim(state)) + " contradicts the GSTIN, which is registered in " +
               std::string(name) + " (" + *code + ")";
    return std::nullopt;
}

}  // namespace zelvora
