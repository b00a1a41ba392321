// The edge of the books: names, dates and figures the tables can hold.
#include "db/record_checks.h"

#include <cmath>

#include "db/sqlite.h"
#include "models/financial_year.h"
#include "platform/utf8.h"

namespace zelvora::db_detail {

namespace {

// Byte length of the Unicode white-space character at `pos`, or 0.
std::size_t space_at(std::string_view s, std::size_t pos) {
    // The caller must pass a position inside the text; s[pos] is read without a test.
    const auto c = static_cast<unsigned char>(s[pos]);
    if (c == ' ' || (c >= 0x09 && c <= 0x0d)) return 1;
    static constexpr std::string_view kSpaces[] = {
        "\xc2\x85",     "\xc2\xa0",     "\xe1\x9a\x80", "\xe2\x80\x80", "\xe2\x80\x81", "\xe2\x80\x82",
        "\xe2\x80\x83", "\xe2\x80\x84", "\xe2\x80\x85", "\xe2\x80\x86", "\xe2\x80\x87", "\xe2\x80\x88",
        "\xe2\x80\x89", "\xe2\x80\x8a", "\xe2\x80\xa8", "\xe2\x80\xa9", "\xe2\x80\xaf", "\xe2\x81\x9f",
        "\xe3\x80\x80"};
    // Entries are two or three bytes long, so the matching entry's own size is the answer. substr
    // stops at the end of the text, so a sequence cut off there is shorter than the entry and does
    // not match.
    for (auto sp : kSpaces)
        if (s.substr(pos, sp.size()) == sp) return sp.size();
    return 0;
}

}  // namespace

// Steps over white space by its byte length and stops at the first thing that is not: for " A" it
// moves from 0 to 1 and answers true there. Empty text never enters the loop and has no content.
// Malformed bytes count as content; check_name refuses them afterwards.
bool has_content(std::string_view s) {
    for (std::size_t i = 0; i < s.size();) {
        const std::size_t len = space_at(s, i);
        if (len == 0) return true;
        i += len;
    }
    return false;
}

Status check_name(std::string_view field, std::string_view text) {
    if (!has_content(text)) return fail(std::string(field) + " must not be empty");
    // Counts code points, not bytes: 200 Devanagari letters take 600 bytes and still pass.
    std::size_t characters = 0;
    for (std::size_t i = 0; i < text.size();) {
        char32_t cp = 0;
        const std::size_t len = platform::utf8_sequence_length(text, i, &cp);
        // Besides refusing the text, this return keeps the loop from standing still, since a
        // length of 0 would not advance i.
        if (len == 0) return fail(std::string(field) + " is not valid UTF-8 text");
        // C0 and C1 controls and DEL: invisible in every list, and they
        // break the lines of exports and printed documents.
        if (cp < 0x20 || cp == 0x7f || (cp >= 0x80 && cp <= 0x9f))
            return fail(std::string(field) + " must not contain control characters");
        i += len;
        ++characters;
    }
    // Tested after the loop, so a long name that also has a malformed or control character is
    // refused for the character.
    if (characters > kMaxNameLength)
        return fail(std::string(field) + " is longer than " + std::to_string(kMaxNameLength) + " characters");
    return {};
}

Result<Date> check_date(std::string_view field, std::string_view text) {
    if (text.empty()) return fail(std::string(field) + " is required (a date written YYYY-MM-DD)");
    if (auto d = Date::parse_iso(text)) return *d;
    return fail(std::string(field) + " '" + std::string(text) + "' is not a real date written YYYY-MM-DD");
}

// Only the verdict is passed on; a caller that needs the parsed day has to call check_date.
Status check_optional_date(std::string_view field, const std::optional<std::string>& text) {
    if (!text || text->empty()) return {};
    if (auto d = check_date(field, *text); !d.ok()) return d.take_error();
    return {};
}

Result<Money> check_amount(std::string_view field, double rupees) {
    // NaN and the infinities are caught before the conversion, so they get their own message and
    // not the one about size.
    if (!std::isfinite(rupees)) return fail(std::string(field) + " is not a finite number");
    if (auto m = Money::exact_from_rupees(rupees)) return *m;
    return fail(std::string(field) + " is beyond what the books hold (at most 10000000000000.00 either way)");
}

// Uses the Money conversion only as a test of the bound and drops its result; the caller goes on
// with its own double.
Status check_figure(std::string_view field, double value) {
    if (!std::isfinite(value)) return fail(std::string(field) + " is not a finite number");
    if (!Money::exact_from_rupees(value))
        return fail(std::string(field) + " is beyond what the books hold (at most 10000000000000 either way)");
    return {};
}

// The first failing field decides the message. books_from may be empty, financial_year_from may
// not.
Status check_company_record(const Company& c) {
    if (auto s = check_name("name", c.name); !s.ok()) return s;
    if (auto d = check_date("financial_year_from", c.financial_year_from); !d.ok()) return d.take_error();
    if (!c.books_from.empty())
        if (auto d = check_date("books_from", c.books_from); !d.ok()) return d.take_error();
    return {};
}

Status check_ledger_record(const Ledger& l) {
    if (auto s = check_name("name", l.name); !s.ok()) return s;
    if (auto m = check_amount("opening_balance", l.opening_balance); !m.ok()) return m.take_error();
    if (auto m = check_amount("credit_limit", l.credit_limit); !m.ok()) return m.take_error();
    return {};
}

// The product needs its own test because both factors can pass alone: a quantity of 10,000,000 at
// a rate of 10,000,000 gives 10^14, above the bound of 10^13.
Status check_stock_item_record(const StockItem& s) {
    if (auto r = check_name("name", s.name); !r.ok()) return r;
    if (auto r = check_figure("gst_rate", s.gst_rate); !r.ok()) return r;
    if (auto r = check_figure("opening_qty", s.opening_qty); !r.ok()) return r;
    if (auto r = check_amount("opening_rate", s.opening_rate); !r.ok()) return r.take_error();
    if (auto r = check_amount("opening_val", s.opening_val); !r.ok()) return r.take_error();
    // The value the books use when none was stored is quantity times rate.
    if (auto r = check_figure("opening_qty", s.opening_qty * s.opening_rate); !r.ok())
        return fail("opening_qty times opening_rate is beyond what the books hold");
    return {};
}

Status check_godown_record(const Godown& g) { return check_name("name", g.name); }

Status check_cost_centre_record(const CostCentre& c) { return check_name("name", c.name); }

Result<std::optional<Date>> current_year_start(sqlite3* db, int64_t company_id) {
    // The statement is cached and used again by later calls, so the company id has to be bound
    // anew each time before it runs.
    auto st = sqlite::cached(db, "SELECT financial_year_from FROM companies WHERE id = ?1");
    if (!st.ok()) return st.take_error();
    (*st)->bind_all(company_id);
    auto text = sqlite::query_optional<std::string>(**st, [](sqlite::RowReader& r) {
        std::string t;
        r >> t;
        return t;
    });
    if (!text.ok()) return text.take_error();
    if (!*text) return std::optional<Date>{};
    // Text that is no date gives an empty optional, which is returned as a successful "nothing"
    // and not as an error.
    return Date::parse_iso(**text);
}

// With a year starting 2026-04-01, a voucher of 2026-03-31 is refused and one of 2026-04-01
// passes. There is no upper limit, and a company without a usable start date accepts any real
// date.
Status check_voucher_in_open_year(sqlite3* db, int64_t company_id, const std::string& date) {
    auto day = Date::parse_iso(date);
    if (!day) return fail("date '" + date + "' is not a real date written YYYY-MM-DD");
    auto start = current_year_start(db, company_id);
    // A failed read refuses the voucher; only a successful "nothing" lifts the limit.
    if (!start.ok()) return start.take_error();
    if (*start && *day < **start)
        return fail("date " + date + " is before the start of the company's current financial year (" +
                    (*start)->iso() + ")");
    return {};
}

}  // namespace zelvora::db_detail
