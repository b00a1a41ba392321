#pragma once
// The company that the e-way bill and the receipt are headed with when the
// books cannot give one.
#include "models/date.h"
#include "models/masters.h"

namespace zelvora {

// Its year is the April-to-March year of `today`.
inline Company fallback_company(Date today) {
    const int start_year = today.month() >= 4 ? today.year() : today.year() - 1;
    const std::string year_start = Date::from_ymd(start_year, 4, 1).value_or(today).iso();
    Company c;
    c.id = 1;
    c.name = "Varnel Trading Co.";
    c.financial_year_from = year_start;
    c.books_from = year_start;
    c.state = "Delhi";
    c.state_code = "07";
    c.pincode = "110006";
    c.pan = "AAACV1234F";
    c.gstin = "07AAACV1234F1Z8";
    c.currency_symbol = "\xE2\x82\xB9";  // ₹
    c.phone = "9876543210";
    return c;
}

}  // namespace zelvora
