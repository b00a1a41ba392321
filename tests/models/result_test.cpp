/*
 * Checks that rupees come back from Money rounded to two decimals, and that a Result holds either
 * a value or an error message.
 */
#include <gtest/gtest.h>

#include "models/money.h"
#include "models/result.h"

using zelvora::fail;
using zelvora::Result;
using zelvora::Money;

TEST(MoneyRounding, HalvesGoAwayFromZero) {
    struct Case { double in, out; };
    // 0.125 is exact in binary, so both signs of it are true ties.
    for (auto c : {Case{1.005001, 1.01}, Case{2.5, 2.5}, Case{0.125, 0.13}, Case{-0.125, -0.13},
                   Case{1234.564, 1234.56}, Case{0.0, 0.0}}) {
        EXPECT_DOUBLE_EQ(Money::from_rupees(c.in).rupees(), c.out) << c.in;
    }
}

TEST(ResultType, CarriesValueOrMessage) {
    Result<int> good = 7;
    ASSERT_TRUE(good.ok());
    EXPECT_EQ(*good, 7);
    Result<int> bad = fail("Query returned no rows");
    ASSERT_FALSE(bad.ok());
    EXPECT_EQ(bad.error(), "Query returned no rows");
    zelvora::Status done;
    EXPECT_TRUE(done.ok());
}
