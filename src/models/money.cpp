/*
 * Converts a paise count to decimal rupee text and back in integer arithmetic alone, so neither
 * direction rounds.
 */
#include "models/money.h"

#include <cstdlib>

namespace zelvora {

std::string Money::to_string() const {
    // Unsigned so that the most negative count prints too.
    const bool negative = paise_ < 0;
    const uint64_t magnitude = negative ? uint64_t(0) - static_cast<uint64_t>(paise_) : static_cast<uint64_t>(paise_);
    std::string out = std::to_string(magnitude / 100);
    const uint64_t fraction = magnitude % 100;
    out += '.';
    // Each digit is written separately to keep a leading zero: 5 paise gives '0' then '5', hence
    // "0.05".
    out += static_cast<char>('0' + fraction / 10);
    out += static_cast<char>('0' + fraction % 10);
    if (negative) out.insert(out.begin(), '-');
    return out;
}

std::optional<Money> Money::parse(std::string_view text) {
    bool negative = false;
    if (!text.empty() && (text.front() == '-' || text.front() == '+')) {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    const auto dot = text.find('.');
    const std::string_view whole = text.substr(0, dot);
    const std::string_view decimals = dot == std::string_view::npos ? std::string_view{} : text.substr(dot + 1);
    // A dot needs digits on both sides, so ".5" and "5." are refused.
    if (whole.empty() || (dot != std::string_view::npos && (decimals.empty() || decimals.size() > 2))) return std::nullopt;
    int64_t paise = 0;
    for (char c : whole) {
        if (c < '0' || c > '9') return std::nullopt;
        paise = paise * 10 + (c - '0');
        // Checked after each digit, still in rupees, so neither the next step by ten nor the later
        // one by 100 can overflow.
        if (paise > kMaxPaise / 100) return std::nullopt;
    }
    paise *= 100;
    int64_t scale = 10;
    for (char c : decimals) {
        if (c < '0' || c > '9') return std::nullopt;
        // The first decimal counts tens of paise: "1234.5" gives 123400 + 5 * 10 = 123450.
        paise += (c - '0') * scale;
        scale /= 10;
    }
    // Catches decimals that pass the limit, as in "10000000000000.01".
    if (paise > kMaxPaise) return std::nullopt;
    return Money::from_paise(negative ? -paise : paise);
}

}  // namespace zelvora
