#pragma once
// A company's financial year: from its stored start to one year later less
// one day. Every report of "the year" is bounded on both sides by it.
#include <optional>

#include "models/date.h"
#include "models/masters.h"

namespace zelvora {

struct FinancialYear {
    Date start;
    Date end;  // inclusive

    bool contains(Date d) const { return start <= d && d <= end; }
    // The year that starts where this one ends.
    FinancialYear next() const;
};

// The year that starts on `start`.
FinancialYear financial_year_from(Date start);
// The company's current year; nothing when its stored start is not a date.
std::optional<FinancialYear> financial_year(const Company& company);

}  // namespace zelvora
