#pragma once
// The company that the e-way bill and the receipt are headed with when the
// books cannot give one.
#include "models/masters.h"

namespace zelvora {

inline Company fallback_company() {
    Company c;
    c.id = 1;
    c.name = "Varnel Trading Co.";
    c.financial_year_from = "2026-04-01";
    c.books_from = "2026-04-01";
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
