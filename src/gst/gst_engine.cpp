/*
 * Works out which tax month a GST return covers, reads the books for that month and hands the
 * records to the builders that compute the return. A period text becomes a `GstPeriod` with a date
 * range, and the voucher and deletion reads both work from that one range. When no period is asked
 * for, `period_for` falls back on the voucher dates and then on the company's financial year. A
 * failed read is passed up as an error before a builder runs, so no return is computed from
 * partial records.
 */
#include "gst/gst_engine.h"

#include <cstdio>

#include "db/database.h"
#include "db/sqlite.h"
#include "gst/gst_words.h"

namespace zelvora {

namespace {

// Empty text counts as not numeric. Comparing with '0' and '9' keeps the test independent of the
// locale.
bool all_digits(std::string_view s) {
    if (s.empty()) return false;
    for (char c : s)
        if (c < '0' || c > '9') return false;
    return true;
}

// The period asked for, else the month of the company's newest voucher,
// else (books without vouchers) the first month of its financial year.
Result<GstPeriod> period_for(Database& db, int64_t company_id, const std::optional<std::string>& asked) {
    // A period that was asked for but cannot be parsed ends in an error; it does not fall through
    // to the defaults below, which would return another month than the caller named.
    if (asked) {
        auto p = parse_gst_period(*asked);
        if (!p) return fail("Invalid period: expected MMYYYY, such as 102026");
        return *p;
    }
    auto months = gst_periods(db, company_id);
    if (!months.ok()) return months.take_error();
    // `gst_periods` sorts newest first, so the front is the latest month.
    if (!months->empty()) return months->front();
    auto company = db.get_company(company_id);
    if (!company.ok()) return company.take_error();
    // A start of "2026-04-01" splits into year "2026" and month "04", joined as "042026". A date
    // that does not split or parse falls through to the fixed period.
    if (auto parts = gst_detail::split3(company->financial_year_from))
        if (auto p = parse_gst_period(parts->month + parts->year)) return *p;
    return *parse_gst_period("042026");
}

}  // namespace

std::optional<GstPeriod> parse_gst_period(std::string_view mmyyyy) {
    // Exactly six digits leave four for the year, so `std::stoi` below can neither throw nor
    // overflow.
    if (mmyyyy.size() != 6 || !all_digits(mmyyyy)) return std::nullopt;
    const int month = (mmyyyy[0] - '0') * 10 + (mmyyyy[1] - '0');
    const int year = std::stoi(std::string(mmyyyy.substr(2)));
    if (month < 1 || month > 12 || year < 1) return std::nullopt;
    char from[24], to[24];
    std::snprintf(from, sizeof from, "%04d-%02d-01", year, month);
    // The end is the first day of the next month, which avoids month lengths. December has to roll
    // the year: "122026" runs from "2026-12-01" to "2027-01-01".
    if (month == 12) std::snprintf(to, sizeof to, "%04d-01-01", year + 1);
    else std::snprintf(to, sizeof to, "%04d-%02d-01", year, month + 1);
    return GstPeriod{std::string(mmyyyy), from, to};
}

Result<std::vector<GstPeriod>> gst_periods(Database& db, int64_t company_id) {
    return db.with_connection([&](sqlite3* conn) -> Result<std::vector<GstPeriod>> {
        auto st = sqlite::Statement::prepare(
            conn, "SELECT DISTINCT substr(date, 1, 7) FROM vouchers WHERE company_id = ?1 ORDER BY 1 DESC");
        if (!st.ok()) return st.take_error();
        st->bind_all(company_id);
        auto months = sqlite::query_all<std::string>(*st, [](sqlite::RowReader& r) {
            std::string m;
            r >> m;
            return m;
        });
        if (!months.ok()) return months.take_error();
        std::vector<GstPeriod> out;
        for (const auto& m : *months) {
            // A date not written as YYYY-MM-DD yields no usable month and is passed over, not
            // treated as an error. "2026-10" is turned round into "102026" for the parser.
            if (m.size() != 7 || m[4] != '-') continue;
            if (auto p = parse_gst_period(m.substr(5, 2) + m.substr(0, 4))) out.push_back(*p);
        }
        return out;
    });
}

// A deletion's audit text carries the date the voucher bore ("... Date:
// 2026-10-14"); an older row without one is placed by the day it was
// deleted, the nearest the trail can tell.
Result<std::vector<CancelledDocument>> cancelled_documents(Database& db, int64_t company_id,
                                                           const GstPeriod& period) {
    return db.with_connection([&](sqlite3* conn) -> Result<std::vector<CancelledDocument>> {
        auto st = sqlite::Statement::prepare(
            conn,
            "SELECT voucher_type, voucher_number, details, substr(timestamp, 1, 10) FROM audit_trail "
            "WHERE company_id = ?1 AND action = 'DELETE' ORDER BY id");
        if (!st.ok()) return st.take_error();
        st->bind_all(company_id);
        struct Row {
            std::optional<std::string> type, number, details, day;
        };
        auto rows = sqlite::query_all<Row>(*st, [](sqlite::RowReader& r) {
            Row row;
            r >> row.type >> row.number >> row.details >> row.day;
            return row;
        });
        if (!rows.ok()) return rows.take_error();
        std::vector<CancelledDocument> out;
        for (const Row& row : *rows) {
            // Without both a type and a number the deletion cannot be placed in any document
            // series.
            if (!row.type || !row.number) continue;
            std::string date = row.day.value_or("");
            if (row.details) {
                // The last "Date: " wins, so the same words earlier in the text do no harm. The 6
                // skips the marker and the 10 is the length of an ISO date.
                const auto at = row.details->rfind("Date: ");
                if (at != std::string::npos) date = row.details->substr(at + 6, 10);
            }
            // ISO dates sort as text in calendar order, so plain string comparison is enough. An
            // empty date sorts before `from` and drops out.
            if (date >= period.from && date < period.to) out.push_back({*row.type, *row.number});
        }
        return out;
    });
}

// Each read takes the connection lock for itself and lets go before the
// next; the return is computed with no lock held.
Result<Gstr1Export> GstEngine::generate_gstr1(Database& db, int64_t company_id,
                                              const std::optional<std::string>& period) {
    auto masters = GstMasters::read(db, company_id);
    if (!masters.ok()) return masters.take_error();
    auto p = period_for(db, company_id, period);
    if (!p.ok()) return p.take_error();
    auto vouchers = db.get_vouchers_between(company_id, p->from, p->to);
    if (!vouchers.ok()) return vouchers.take_error();
    auto cancelled = cancelled_documents(db, company_id, *p);
    if (!cancelled.ok()) return cancelled.take_error();
    return build_gstr1(*masters, *vouchers, *cancelled, p->fp);
}

Result<JsonValue> GstEngine::generate_gstr3b(Database& db, int64_t company_id,
                                             const std::optional<std::string>& period) {
    auto masters = GstMasters::read(db, company_id);
    if (!masters.ok()) return masters.take_error();
    // The period is settled before the vouchers are read, since its dates bound that read.
    auto p = period_for(db, company_id, period);
    if (!p.ok()) return p.take_error();
    auto vouchers = db.get_vouchers_between(company_id, p->from, p->to);
    if (!vouchers.ok()) return vouchers.take_error();
    return build_gstr3b(*masters, *vouchers);
}

}  // namespace zelvora
