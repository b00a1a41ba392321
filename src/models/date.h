#pragma once
// A calendar day of the proleptic Gregorian calendar, held as a day number
// (days since 1970-01-01). Its one text form is ISO "YYYY-MM-DD", four-digit
// years 0001 to 9999; anything else, or a day the calendar does not have
// (2026-02-30), is not a date.
#include <compare>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace zelvora {

class Date {
public:
    constexpr Date() = default;

    // Nothing for a day the calendar does not have.
    static std::optional<Date> from_ymd(int year, int month, int day);
    // Strict ISO: exactly "YYYY-MM-DD" with a real month and day.
    static std::optional<Date> parse_iso(std::string_view text);
    static constexpr Date from_day_number(int64_t days) { return Date(days); }

    constexpr int64_t day_number() const { return days_; }
    int year() const;
    int month() const;
    int day() const;
    std::string iso() const;

    constexpr Date plus_days(int64_t n) const { return Date(days_ + n); }
    // The same day `n` months on; a day past the end of the target month
    // falls back to its last day (31 Jan + 1 month = 28/29 Feb).
    Date plus_months(int n) const;
    Date plus_years(int n) const { return plus_months(n * 12); }
    // Whole civil days from this day to `later` (negative when earlier).
    constexpr int64_t days_until(Date later) const { return later.days_ - days_; }
    // First day of this date's month.
    Date month_start() const;

    constexpr auto operator<=>(const Date&) const = default;

    static bool is_leap_year(int year);
    static int days_in_month(int year, int month);

private:
    explicit constexpr Date(int64_t days) : days_(days) {}
    int64_t days_ = 0;
};

// "Today": a calendar day from a clock that the caller is handed, so that
// tests can set it. The real clock reads the machine's local date.
struct Clock {
    virtual ~Clock() = default;
    virtual Date today() const = 0;
};

// The machine's local calendar date (the user's own day, not UTC's).
class LocalClock final : public Clock {
public:
    Date today() const override;
};

// A clock that always says the same day: for tests, and for work that must
// see one "today" from start to end.
class FixedClock final : public Clock {
public:
    explicit FixedClock(Date day) : day_(day) {}
    Date today() const override { return day_; }

private:
    Date day_;
};

}  // namespace zelvora
