#pragma once
#include <cmath>

namespace zelvora {

// Reported and exported money figures: x * 100 rounded to the nearest whole
// number with halves away from zero, then divided by 100.
inline double round2(double x) { return std::round(x * 100.0) / 100.0; }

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
