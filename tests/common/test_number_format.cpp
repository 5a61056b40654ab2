#include "NumberFormat.h"
#include "RegionalFormat.h"

#include <gtest/gtest.h>

TEST(RoundHalfEven, HalvesGoToEven) {
    EXPECT_EQ(RoundHalfEven(2.5), 2);
    EXPECT_EQ(RoundHalfEven(3.5), 4);
    EXPECT_EQ(RoundHalfEven(-2.5), -2);
    EXPECT_EQ(RoundHalfEven(99.5), 100);
    EXPECT_EQ(RoundHalfEven(100.5), 100);
    EXPECT_DOUBLE_EQ(RoundDecimals(static_cast<double>(1.99209f), 8), 1.99208999);
}

TEST(FormatGeneral, FifteenDigitsFixedOrScientific) {
    const struct {
        double value;
        const char* text;
    } cases[] = {
        {0, "0"},
        {1, "1"},
        {-1.5, "-1,5"},
        {1.1015625, "1,1015625"},
        {12.85, "12,85"},
        {0.1, "0,1"},
        {1e-5, "0,00001"},
        {1.5e-6, "1,5E-6"},
        {123456789012345.0, "123456789012345"},
        {1e15, "1E15"},
        {1.5e20, "1,5E20"},
        {static_cast<double>(1.1f), "1,10000002384186"},
        {511.9921875, "511,9921875"},
        {1.0 / 3, "0,333333333333333"},
        {2.0 / 3, "0,666666666666667"},
        {100, "100"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FormatGeneral(c.value, u','), QString::fromUtf8(c.text)) << c.text;
    EXPECT_EQ(FormatGeneral(12.5, u'.'), QStringLiteral("12.5"));
}

TEST(FormatGeneral, FollowsRegionalSeparator) {
    SetRegional(TRegionalFormat::English());
    EXPECT_EQ(FormatGeneral(0.625), QStringLiteral("0.625"));
    SetRegional(TRegionalFormat::Russian());
    EXPECT_EQ(FormatGeneral(0.625), QStringLiteral("0,625"));
}

TEST(ParseDecimal, EitherSeparatorNothingElse) {
    double v = 0;
    EXPECT_TRUE(ParseDecimal(QStringLiteral("1,5"), v));
    EXPECT_EQ(v, 1.5);
    EXPECT_TRUE(ParseDecimal(QStringLiteral(" -2.25 "), v));
    EXPECT_EQ(v, -2.25);
    for (const char* bad : {"", "abc", "1,2,3", "1.5x", "0x10", "inf", "nan"})
        EXPECT_FALSE(ParseDecimal(QString::fromLatin1(bad), v)) << bad;
}
