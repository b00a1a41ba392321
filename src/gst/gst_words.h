#pragma once
// How an ISO date splits, for the returns' date forms.
#include <optional>
#include <string>
#include <string_view>

namespace zelvora::gst_detail {

inline bool contains(std::string_view text, std::string_view word) {
    return text.find(word) != std::string_view::npos;
}

struct DateParts {
    std::string year, month, day;
};

// Splits at "-" when that gives exactly three parts.
inline std::optional<DateParts> split3(std::string_view date) {
    auto a = date.find('-');
    if (a == std::string_view::npos) return std::nullopt;
    auto b = date.find('-', a + 1);
    if (b == std::string_view::npos) return std::nullopt;
    if (date.find('-', b + 1) != std::string_view::npos) return std::nullopt;
    return DateParts{std::string(date.substr(0, a)), std::string(date.substr(a + 1, b - a - 1)),
                     std::string(date.substr(b + 1))};
}

}  // namespace zelvora::gst_detail
