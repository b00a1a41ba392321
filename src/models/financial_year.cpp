/*
 * Turns a start day, given directly or parsed from a company's stored text, into an inclusive
 * one-year span.
 */
#include "models/financial_year.h"

namespace zelvora {

// 2024-04-01 ends on 2025-03-31.
FinancialYear financial_year_from(Date start) { return FinancialYear{start, start.plus_years(1).plus_days(-1)}; }

FinancialYear FinancialYear::next() const { return financial_year_from(end.plus_days(1)); }

std::optional<FinancialYear> financial_year(const Company& company) {
    const auto start = Date::parse_iso(company.financial_year_from);
    if (!start) return std::nullopt;
    return financial_year_from(*start);
}

}  // namespace zelvora
