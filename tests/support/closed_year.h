#pragma once
// Vouchers of a year the books have already closed. The books refuse a new
// voucher dated before the start of the company's current year, so a test
// that needs last year's vouchers (openings, ageing, earlier-year bank
// lines) posts them as they were posted back then: with the company's year
// start moved back for the post, and put back after it.
#include "db/database.h"

namespace zelvora::testing {

inline Result<int64_t> post_in_any_year(Database& db, const Voucher& v) {
    auto company = db.get_company(v.company_id);
    if (!company.ok() || v.date.empty() || v.date >= company->financial_year_from) return db.create_voucher(v);
    Company earlier = *company;
    earlier.financial_year_from = v.date;
    if (auto moved = db.update_company(earlier); !moved.ok()) return moved.take_error();
    auto id = db.create_voucher(v);
    if (auto back = db.update_company(*company); !back.ok()) return back.take_error();
    return id;
}

}  // namespace zelvora::testing
