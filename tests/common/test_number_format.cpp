#include "NumberFormat.h"
#include "RegionalFormat.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <string>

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

// Qt takes the C library's locale from the environment; a Russian one writes and reads numbers
// with a comma, which must change neither the parsing nor the general form.
TEST(ParseDecimal, IndependentOfTheCLocale) {
    const std::string saved = std::setlocale(LC_NUMERIC, nullptr);
    const char* comma = nullptr;
    for (const char* name : {"ru_RU.UTF-8", "ru_RU.utf8", "de_DE.UTF-8", "de_DE.utf8"})
        if (std::setlocale(LC_NUMERIC, name)) {
            comma = name;
            break;
        }
#ifdef ORVALIS_TEST_LOCPATH
    // Machines without the locale installed use the one the build compiled.
    if (!comma) {
        qputenv("LOCPATH", ORVALIS_TEST_LOCPATH);
        if (std::setlocale(LC_NUMERIC, "ru_RU.UTF-8")) comma = "ru_RU.UTF-8 (built)";
        qunsetenv("LOCPATH");
    }
#endif
    if (!comma) GTEST_SKIP() << "no locale with a decimal comma installed";
    const char decimal = *std::localeconv()->decimal_point;
    double v = 0;
    const bool point = ParseDecimal(QStringLiteral("12.85"), v);
    const double pointValue = v;
    const bool commaOk = ParseDecimal(QStringLiteral("-0,625"), v);
    const double commaValue = v;
    const QString shown = FormatGeneral(1.5e-7, u'.');
    const QString fixed = FormatGeneral(511.9921875, u',');
    std::setlocale(LC_NUMERIC, saved.c_str());
    EXPECT_EQ(decimal, ',') << comma;
    EXPECT_TRUE(point) << comma;
    EXPECT_EQ(pointValue, 12.85);
    EXPECT_TRUE(commaOk);
    EXPECT_EQ(commaValue, -0.625);
    EXPECT_EQ(shown, QStringLiteral("1.5E-7"));
    EXPECT_EQ(fixed, QStringLiteral("511,9921875"));
}

TEST(ParseDecimal, SignsAndRange) {
    const struct {
        const char* text;
        double value;
    } cases[] = {{"+5", 5},           {"5.", 5},           {".5", 0.5},           {"1e3", 1000},
                 {"-1,5E-2", -0.015}, {"1e999", HUGE_VAL}, {"-1e999", -HUGE_VAL}, {"1e-999", 0}};
    for (const auto& c : cases) {
        double v = -1;
        EXPECT_TRUE(ParseDecimal(QString::fromLatin1(c.text), v)) << c.text;
        EXPECT_EQ(v, c.value) << c.text;
    }
    double v = 0;
    for (const char* bad : {"+", "+-5", "--5", "1e", "e5", "1.5.", "."})
        EXPECT_FALSE(ParseDecimal(QString::fromLatin1(bad), v)) << bad;
}
