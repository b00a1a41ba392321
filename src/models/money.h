#pragma once
// Money is a whole number of paise. Every sum, difference, comparison and tax
// split is done on this type; rupees as a double exist only where JSON or
// SQLite hand a figure in or out, and are turned into paise once, there.
#include <cmath>
#include <compare>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace zelvora {

class Money {
public:
    // The largest amount the books hold exactly: ₹10 000 000 000 000. Past it
    // a double no longer tells every paisa apart.
    static constexpr int64_t kMaxPaise = 1'000'000'000'000'000;  // 10^13 rupees

    constexpr Money() = default;
    static constexpr Money from_paise(int64_t paise) { return Money(paise); }
    static constexpr Money zero() { return Money(0); }

    // Rupees to the nearest paisa, halves away from zero, as written: 0.285
    // (held as 0.28499999...) is 29 paise.
    static Money from_rupees(double rupees) { return Money(round_paise(rupees)); }
    // Like from_rupees, but nothing for a value that is not finite or lies
    // beyond what the books hold exactly.
    static std::optional<Money> exact_from_rupees(double rupees) {
        if (!std::isfinite(rupees) || std::fabs(rupees) * 100.0 > static_cast<double>(kMaxPaise)) return std::nullopt;
        return from_rupees(rupees);
    }

    constexpr int64_t paise() const { return paise_; }
    double rupees() const { return static_cast<double>(paise_) / 100.0; }
    constexpr bool is_zero() const { return paise_ == 0; }
    constexpr bool is_negative() const { return paise_ < 0; }
    constexpr Money abs() const { return Money(paise_ < 0 ? -paise_ : paise_); }

    constexpr Money operator-() const { return Money(-paise_); }
    constexpr Money operator+(Money o) const { return Money(paise_ + o.paise_); }
    constexpr Money operator-(Money o) const { return Money(paise_ - o.paise_); }
    constexpr Money& operator+=(Money o) { paise_ += o.paise_; return *this; }
    constexpr Money& operator-=(Money o) { paise_ -= o.paise_; return *this; }
    constexpr Money operator*(int64_t n) const { return Money(paise_ * n); }
    constexpr auto operator<=>(const Money&) const = default;

    // This amount times `factor` (a rate, a quantity), rounded to the paisa
    // by the one rule.
    Money times(double factor) const { return Money(round_paise(static_cast<double>(paise_) * factor / 100.0)); }
    // `percent` % of this amount, to the paisa: the tax on a taxable value.
    Money percent(double percent) const { return times(percent / 100.0); }

    // Two halves that add up to this amount exactly; the odd paisa goes to
    // the first (CGST before SGST).
    constexpr std::pair<Money, Money> halves() const {
        const int64_t second = paise_ / 2;
        return {Money(paise_ - second), Money(second)};
    }

    // "1234.50", "-0.05": plain digits with two decimals, as files and CSV
    // cells carry them.
    std::string to_string() const;
    // Reads "1234.5", "-12", "0.05": an optional sign, digits and at most
    // two decimals, within what the books hold; anything else is nothing.
    static std::optional<Money> parse(std::string_view text);

    // Rounds rupees to paise by the one rule.
    static int64_t round_paise(double rupees) {
        // Scaled to paise, nudged to six places past the paisa so a binary
        // fraction just below a half still rounds as written. Values past
        // what 64 bits hold (or not numbers) stop at the ends of the range;
        // the edge refuses them before they reach the books.
        const double scaled = rupees * 100.0;
        if (!(scaled == scaled)) return 0;
        if (scaled >= 9.2e18) return INT64_MAX;
        if (scaled <= -9.2e18) return INT64_MIN;
        const double nudged = std::round(scaled * 1e6) / 1e6;
        return static_cast<int64_t>(std::round(nudged));
    }

private:
    explicit constexpr Money(int64_t paise) : paise_(paise) {}
    int64_t paise_ = 0;
};

// The value of an item's opening quantity: its stored opening value, kept
// exact across year ends (quantity x rounded rate would drift by paise).
// An opening value left at 0 beside a quantity and a rate was never filled
// in, and the quantity at that rate stands for it.
inline double opening_stock_value(double qty, double rate, double value) {
    if (value == 0.0 && qty > 0 && rate > 0) return qty * rate;
    return value;
}

// The weighted-average rate of an item over its opening and inward lines;
// with nothing on hand, the opening rate.
inline double weighted_average_rate(double opening_qty, double opening_rate, double opening_value, double inward_qty,
                                    double inward_amount) {
    const double q = opening_qty + inward_qty;
    if (q > 0) return (opening_stock_value(opening_qty, opening_rate, opening_value) + inward_amount) / q;
    return opening_rate > 0 ? opening_rate : 0.0;
}

}  // namespace zelvora
