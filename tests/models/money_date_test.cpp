/*
 * Checks money as whole paise, calendar dates as ISO text, the financial year built from a
 * company's start date, and the clocks. The tests share no state, so their order is free. Most
 * feed literal inputs through a parser or factory and compare the paise or text that comes back.
 * Rejected input is expected to come back as an empty result.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "models/date.h"
#include "models/financial_year.h"
#include "models/money.h"

namespace zelvora {
namespace {

// Several inputs sit just below the tie in binary: 0.285 * 100 gives 28.499999999999996, so
// scaling and rounding alone would yield 28. The expected 29 follows the decimal digits as
// written.
TEST(Money, RoundsToThePaisaHalvesAwayFromZeroAsWritten) {
    struct Case {
        double rupees;
        int64_t paise;
    } cases[] = {
        {0.0, 0},        {0.005, 1},      {-0.005, -1},         {0.285, 29},          {1.005, 101},
        {2.675, 268},    {-2.675, -268},  {0.004999, 0},        {107631.595, 10763160}, {1e12 + 0.01, 100000000000001},
        {123.454999, 12345}, {-0.0049, 0},
    };
    for (const auto& c : cases) EXPECT_EQ(Money::from_rupees(c.rupees).paise(), c.paise) << c.rupees;
}

// The limit is 10,000,000,000,000 rupees either way, itself included. Doubles of that size are
// about 0.002 apart, so one paisa beyond it can still be told apart and refused.
TEST(Money, ExactOnlyWithinTheBooksLimit) {
    EXPECT_TRUE(Money::exact_from_rupees(9'999'999'999'999.99));
    EXPECT_TRUE(Money::exact_from_rupees(-10'000'000'000'000.0));
    EXPECT_FALSE(Money::exact_from_rupees(10'000'000'000'000.01));
    EXPECT_FALSE(Money::exact_from_rupees(999'999'999'999'999.99));
    EXPECT_FALSE(Money::exact_from_rupees(1.7e308));
    EXPECT_FALSE(Money::exact_from_rupees(std::numeric_limits<double>::infinity()));
    // NaN compares false with every bound, so a check that only asks whether the value is too
    // large would let it through.
    EXPECT_FALSE(Money::exact_from_rupees(std::nan("")));
    // Out-of-range values never overflow into nonsense.
    EXPECT_GT(Money::from_rupees(1e300).paise(), 0);
    EXPECT_LT(Money::from_rupees(-1e300).paise(), 0);
}

// An odd amount cannot split evenly: 29125 gives 14563 first and leaves 14562, so the two parts
// still add up to the whole.
TEST(Money, HalvesAddUpAndTaxRoundsOnce) {
    for (int64_t p : {0, 1, 2, 3, 99, 291249, -7}) {
        auto [a, b] = Money::from_paise(p).halves();
        EXPECT_EQ((a + b).paise(), p);
        EXPECT_LE(std::abs(a.paise() - b.paise()), 1);
    }
    EXPECT_EQ(Money::from_paise(29124).halves().first.paise(), 14562);
    EXPECT_EQ(Money::from_paise(29125).halves().first.paise(), 14563);
    // 18 % of 16 180.45 is 2 912.481: 2 912.48.
    EXPECT_EQ(Money::from_paise(1618045).percent(18).paise(), 291248);
    EXPECT_EQ(Money::from_paise(1000).times(0.5).paise(), 500);
}

TEST(Money, TextForms) {
    EXPECT_EQ(Money::from_paise(123450).to_string(), "1234.50");
    // The rupee part here is 0 and carries no sign, so the minus has to come from the whole
    // amount.
    EXPECT_EQ(Money::from_paise(-5).to_string(), "-0.05");
    EXPECT_EQ(Money::from_paise(0).to_string(), "0.00");
    // The lowest int64_t has no positive counterpart, so formatting by negating first would
    // overflow.
    EXPECT_EQ(Money::from_paise(std::numeric_limits<int64_t>::min()).to_string().front(), '-');
    struct Case {
        const char* text;
        std::optional<int64_t> paise;
    } cases[] = {
        {"1234.5", 123450}, {"-12", -1200}, {"0.05", 5},   {"+7.25", 725}, {"10000000000000", 1'000'000'000'000'000},
        {"1,05,000.00", {}}, {"", {}},      {"1.", {}},    {".5", {}},     {"1.234", {}},
        {"10000000000000.01", {}}, {"1e3", {}}, {"--1", {}},
    };
    // An empty optional marks text that must be refused, such as digit grouping, a bare point, a
    // third decimal or one paisa over the limit.
    for (const auto& c : cases) {
        auto m = Money::parse(c.text);
        ASSERT_EQ(m.has_value(), c.paise.has_value()) << c.text;
        if (m) EXPECT_EQ(m->paise(), *c.paise) << c.text;
    }
}

TEST(Date, ParsesOnlyRealIsoDays) {
    const char* good[] = {"2026-04-01", "2024-02-29", "2000-02-29", "0001-01-01", "9999-12-31", "2026-12-31"};
    for (const char* g : good) {
        auto d = Date::parse_iso(g);
        ASSERT_TRUE(d) << g;
        EXPECT_EQ(d->iso(), g);
    }
    const char* bad[] = {"2026-02-30", "2023-02-29", "1900-02-29", "31-12-2026", "2026/05/06", "99999-01-01",
                         "",           "2026-1-01",  "2026-13-01", "2026-00-10", "2026-04-00", "0000-01-01",
                         "2026-04-01 ", "２026-04-01", "+026-04-01"};
    for (const char* b : bad) EXPECT_FALSE(Date::parse_iso(b)) << b;
}

// From 14 to 31 August is 17 days, September adds 30 and October 14, making 61. Month and year
// steps keep the day where it exists and otherwise fall back to the month's last day.
TEST(Date, Arithmetic) {
    const Date a = *Date::parse_iso("2026-08-14");
    EXPECT_EQ(a.days_until(*Date::parse_iso("2026-10-14")), 61);
    EXPECT_EQ(Date::parse_iso("1970-01-01")->day_number(), 0);
    EXPECT_EQ(Date::parse_iso("2024-03-01")->plus_days(-1).iso(), "2024-02-29");
    EXPECT_EQ(Date::parse_iso("2024-01-31")->plus_months(1).iso(), "2024-02-29");
    EXPECT_EQ(Date::parse_iso("2024-02-29")->plus_years(1).iso(), "2025-02-28");
    EXPECT_EQ(Date::parse_iso("2026-12-15")->plus_months(1).iso(), "2027-01-15");
    EXPECT_EQ(Date::parse_iso("2026-01-15")->plus_months(-1).iso(), "2025-12-15");
    EXPECT_EQ(Date::parse_iso("2026-12-31")->month_start().iso(), "2026-12-01");
    EXPECT_EQ(a.year(), 2026);
    EXPECT_EQ(a.month(), 8);
    EXPECT_EQ(a.day(), 14);
    EXPECT_LT(*Date::parse_iso("2026-03-31"), *Date::parse_iso("2026-04-01"));
    // Every day of four years reads back as itself.
    for (Date d = *Date::parse_iso("2023-01-01"); d.year() < 2027; d = d.plus_days(1))
        EXPECT_EQ(Date::parse_iso(d.iso()), d);
}

// The end is the start plus one year minus one day, and it belongs to the year. A start that is no
// date gives no year at all.
TEST(FinancialYear, RunsOneYearLessOneDay) {
    Company c;
    c.financial_year_from = "2026-04-01";
    auto fy = financial_year(c);
    ASSERT_TRUE(fy);
    EXPECT_EQ(fy->end.iso(), "2027-03-31");
    EXPECT_TRUE(fy->contains(*Date::parse_iso("2027-03-31")));
    EXPECT_FALSE(fy->contains(*Date::parse_iso("2027-04-02")));
    EXPECT_FALSE(fy->contains(*Date::parse_iso("2026-03-31")));
    EXPECT_EQ(fy->next().start.iso(), "2027-04-01");
    EXPECT_EQ(fy->next().end.iso(), "2028-03-31");
    c.financial_year_from = "2024-01-01";
    EXPECT_EQ(financial_year(c)->end.iso(), "2024-12-31");
    c.financial_year_from = "bogus";
    EXPECT_FALSE(financial_year(c));
}

TEST(Clock, FixedAndLocal) {
    FixedClock fixed(*Date::parse_iso("2027-01-04"));
    EXPECT_EQ(fixed.today().iso(), "2027-01-04");
    EXPECT_GE(LocalClock().today().year(), 2024);
}

}  // namespace
}  // namespace zelvora
