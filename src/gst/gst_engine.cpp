#include "gst/gst_engine.h"

#include <cstdio>

#include "db/database.h"
#include "gst/gst_words.h"

namespace zelvora {

namespace {

bool all_digits(std::string_view s) {
    if (s.empty()) return false;
    for (char c : s)
        if (c < '0' || c > '9') return false;
    return true;
}

// The period asked for, else the month of the company's newest voucher,
// else (no voucher, or a date that names no month) October 2026.
Result<GstPeriod> period_for(Database& db, int64_t company_id, const std::optional<std::string>& asked) {
    if (asked) {
        auto p = parse_gst_period(*asked);
        if (!p) return fail("Invalid period: expected MMYYYY, such as 102026");
        return *p;
    }
    auto newest = db.get_vouchers(company_id, 1);
    if (!newest.ok()) return newest.take_error();
    if (!newest->empty()) {
        if (auto parts = gst_detail::split3(newest->front().date))
            if (auto p = parse_gst_period(parts->month + parts->year)) return *p;
    }
    return *parse_gst_period("102026");
}

Result<std::vector<Voucher>> vouchers_of(Database& db, int64_t company_id, const GstPeriod& period) {
    return db.get_vouchers_between(company_id, period.from, period.to);
}

}  // namespace

std::optional<GstPeriod> parse_gst_period(std::string_view mmyyyy) {
    if (mmyyyy.size() != 6 || !all_digits(mmyyyy)) return std::nullopt;
    const int month = (mmyyyy[0] - '0') * 10 + (mmyyyy[1] - '0');
    const int year = std::stoi(std::string(mmyyyy.substr(2)));
    if (month < 1 || month > 12) return std::nullopt;
    char from[24], to[24];
    std::snprintf(from, sizeof from, "%04d-%02d-01", year, month);
    if (month == 12) std::snprintf(to, sizeof to, "%04d-01-01", year + 1);
    else std::snprintf(to, sizeof to, "%04d-%02d-01", year, month + 1);
    return GstPeriod{std::string(mmyyyy), from, to};
}

// Each read takes the connection lock for itself and lets go before the
// next; the return is computed with no lock held. The period's vouchers
// come with their lines in two batched statements, not two per voucher.
Result<Gstr1Export> GstEngine::generate_gstr1(Database& db, int64_t company_id,
                                              const std::optional<std::string>& period) {
    auto company = db.get_company(company_id);
    if (!company.ok()) return company.take_error();
    auto p = period_for(db, company_id, period);
    if (!p.ok()) return p.take_error();
    auto vouchers = vouchers_of(db, company_id, *p);
    if (!vouchers.ok()) return vouchers.take_error();
    auto ledgers = db.get_ledgers(company_id);
    if (!ledgers.ok()) return ledgers.take_error();
    Gstr1Export ret = build_gstr1(*company, *vouchers, *ledgers);
    ret.fp = p->fp;
    return ret;
}

Result<JsonValue> GstEngine::generate_gstr3b(Database& db, int64_t company_id,
                                             const std::optional<std::string>& period) {
    auto p = period_for(db, company_id, period);
    if (!p.ok()) return p.take_error();
    auto vouchers = vouchers_of(db, company_id, *p);
    if (!vouchers.ok()) return vouchers.take_error();
    return build_gstr3b(*vouchers);
}

}  // namespace zelvora
