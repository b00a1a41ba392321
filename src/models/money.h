#pragma once
#include <cmath>

namespace zelvora {

// Reported and exported money figures: x * 100 rounded to the nearest whole
// number with halves away from zero, then divided by 100.
inline double round2(double x) { return std::round(x * 100.0) / 100.0; }

}  // namespace zelvora
