/*
 * Keeps a date as a single count of days from 1970-01-01 and works out year, month and day from it
 * whenever they are asked for. Outside input enters through from_ymd, which parse_iso and
 * LocalClock::today also use; plus_months and month_start start from an existing date and build
 * the new count directly.
 */
#include "models/date.h"

#include <ctime>

namespace zelvora {

namespace {

// Days from 1970-01-01 to the given civil date, and back, counted in eras
// of 400 years (146 097 days each), with March as the first month so the
// leap day falls at the end of a year.
int64_t days_from_civil(int64_t y, unsigned m, unsigned d) {
    // January and February belong to the year before, so that year starts in March.
    y -= m <= 2;
    // Rounds down for negative years too, where plain division would round towards zero.
    const int64_t era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = static_cast<unsigned>(y - era * 400);
    // 153 is the length of five months from March (31, 30, 31, 30, 31); April, month 1, gives 155
    // / 5 = 31 days before it.
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + static_cast<int64_t>(doe) - 719468;
}

struct Civil {
    int64_t y;
    unsigned m;
    unsigned d;
};

Civil civil_from_days(int64_t z) {
    z += 719468;
    const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const unsigned doe = static_cast<unsigned>(z - era * 146097);
    // Takes out the leap days before dividing. The last day of an era, 146096, becomes 146096 -
    // 100 + 4 - 1 = 145999, which is year 399, not 400.
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const int64_t y = static_cast<int64_t>(yoe) + era * 400;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    const unsigned d = doy - (153 * mp + 2) / 5 + 1;
    const unsigned m = mp < 10 ? mp + 3 : mp - 9;
    return Civil{y + (m <= 2), m, d};
}

// Returns -1 at the first non-digit, signs and spaces included. The caller must make sure the
// range lies inside the text.
int digits(std::string_view text, size_t from, size_t count) {
    int value = 0;
    for (size_t i = from; i < from + count; ++i) {
        const char c = text[i];
        if (c < '0' || c > '9') return -1;
        value = value * 10 + (c - '0');
    }
    return value;
}

}  // namespace

bool Date::is_leap_year(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

int Date::days_in_month(int year, int month) {
    static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (month < 1 || month > 12) return 0;
    return month == 2 && is_leap_year(year) ? 29 : kDays[month - 1];
}

// The month is tested before days_in_month is asked, and 2023-02-29 is refused while 2024-02-29
// passes.
std::optional<Date> Date::from_ymd(int year, int month, int day) {
    if (year < 1 || year > 9999 || month < 1 || month > 12 || day < 1 || day > days_in_month(year, month))
        return std::nullopt;
    return Date(days_from_civil(year, static_cast<unsigned>(month), static_cast<unsigned>(day)));
}

std::optional<Date> Date::parse_iso(std::string_view text) {
    if (text.size() != 10 || text[4] != '-' || text[7] != '-') return std::nullopt;
    const int y = digits(text, 0, 4), m = digits(text, 5, 2), d = digits(text, 8, 2);
    if (y < 0 || m < 0 || d < 0) return std::nullopt;
    return from_ymd(y, m, d);
}

int Date::year() const { return static_cast<int>(civil_from_days(days_).y); }
int Date::month() const { return static_cast<int>(civil_from_days(days_).m); }
int Date::day() const { return static_cast<int>(civil_from_days(days_).d); }

std::string Date::iso() const {
    const Civil c = civil_from_days(days_);
    char buf[16];
    // plus_months sets no limit on the year, so it is clamped to fit four digits.
    const auto y = static_cast<unsigned>(c.y < 0 ? 0 : c.y > 9999 ? 9999 : c.y);
    buf[0] = static_cast<char>('0' + y / 1000);
    buf[1] = static_cast<char>('0' + y / 100 % 10);
    buf[2] = static_cast<char>('0' + y / 10 % 10);
    buf[3] = static_cast<char>('0' + y % 10);
    buf[4] = '-';
    buf[5] = static_cast<char>('0' + c.m / 10);
    buf[6] = static_cast<char>('0' + c.m % 10);
    buf[7] = '-';
    buf[8] = static_cast<char>('0' + c.d / 10);
    buf[9] = static_cast<char>('0' + c.d % 10);
    return std::string(buf, 10);
}

Date Date::plus_months(int n) const {
    const Civil c = civil_from_days(days_);
    const int64_t months = c.y * 12 + (c.m - 1) + n;
    const int64_t y = months >= 0 ? months / 12 : (months - 11) / 12;
    const unsigned m = static_cast<unsigned>(months - y * 12) + 1;
    const int last = days_in_month(static_cast<int>(y), static_cast<int>(m));
    // Keeps to the month's last day: 2024-01-31 plus one month is 2024-02-29, and going back one
    // gives 2024-01-29.
    const unsigned d = c.d > static_cast<unsigned>(last) ? static_cast<unsigned>(last) : c.d;
    return Date(days_from_civil(y, m, d));
}

Date Date::month_start() const {
    const Civil c = civil_from_days(days_);
    return Date(days_from_civil(c.y, c.m, 1));
}

Date LocalClock::today() const {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    // tm_year counts from 1900 and tm_mon from 0.
    return *Date::from_ymd(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday);
}

}  // namespace zelvora
