#include "UFuncHex.h"
#include "UFuncOther.h"

#include <gtest/gtest.h>

TEST(HexToInt, Cases) {
    const struct {
        const char* text;
        int32_t value;
    } cases[] = {{"1f", 31},
                 {"FF", 255},
                 {"", 0},
                 {"1G", 0},
                 {"-1", 0},
                 {"0", 0},
                 {"a", 10},
                 {"100", 256},
                 {"7FFFFFFF", 0x7FFFFFFF},
                 {"80000000", INT32_MIN},
                 {"FFFFFFFF", -1},
                 {"2EB2", 0x2EB2},
                 {" 1", 0}};
    for (const auto& c : cases)
        EXPECT_EQ(HexToInt(QString::fromLatin1(c.text)), c.value) << c.text;
}

TEST(HexToArray, DropsBlanksAndLineEndsOnly) {
    EXPECT_EQ(HexToArray(QStringLiteral("81 10 F1\r\n81")), (THexToArray{0x81, 0x10, 0xF1, 0x81}));
    EXPECT_EQ(HexToArray(QStringLiteral("ABC")), (THexToArray{0xAB}));
    EXPECT_EQ(HexToArray(QStringLiteral("7F\t11")), (THexToArray{0x7F, 0x00}));
    EXPECT_TRUE(HexToArray(QStringLiteral("")).empty());
    EXPECT_TRUE(HexToArray(QStringLiteral("A")).empty());
    EXPECT_EQ(HexToArray(QStringLiteral("zz01")), (THexToArray{0x00, 0x01}));
}

TEST(ByteToHex, TwoUpperCaseDigits) {
    EXPECT_EQ(ByteToHex(10), QStringLiteral("0A"));
    EXPECT_EQ(ByteToHex(0xF1), QStringLiteral("F1"));
    EXPECT_EQ(ByteToHex(0), QStringLiteral("00"));
}

TEST(IncludeTrailing, AppendsOnlyWhenMissing) {
    EXPECT_EQ(IncludeTrailing(QStringLiteral("a/b"), u'/'), QStringLiteral("a/b/"));
    EXPECT_EQ(IncludeTrailing(QStringLiteral("a/b/"), u'/'), QStringLiteral("a/b/"));
    EXPECT_EQ(IncludeTrailing(QString(), u'/'), QStringLiteral("/"));
}

TEST(SplitText, Cases) {
    EXPECT_EQ(SplitText(QStringLiteral(";"), QStringLiteral("a;;b;")),
              (QStringList{QStringLiteral("a"), QString(), QStringLiteral("b")}));
    EXPECT_EQ(SplitText(QStringLiteral(";"), QStringLiteral("abc")),
              QStringList{QStringLiteral("abc")});
    EXPECT_TRUE(SplitText(QStringLiteral(";"), QString()).isEmpty());
    EXPECT_EQ(SplitText(QStringLiteral(";"), QStringLiteral(";x")),
              (QStringList{QString(), QStringLiteral("x")}));
    EXPECT_EQ(SplitText(QStringLiteral("\t"), QStringLiteral("1\t2")),
              (QStringList{QStringLiteral("1"), QStringLiteral("2")}));
}

TEST(PushHistory, GrowsNewestFirstAndCuts) {
    TArrayBoolean h;
    for (bool v : {true, false, true, false})
        PushHistory(h, 3, v);
    EXPECT_EQ(h, (TArrayBoolean{false, true, false}));

    TArrayBoolean four{true, false, false, false};
    PushHistory(four, 2, false);
    EXPECT_EQ(four, (TArrayBoolean{false, true}));

    PushHistory(four, 0, true);
    EXPECT_TRUE(four.empty());
}

TEST(ArrayMinMaxMean, MaximumStartsAtZero) {
    const auto r = ArrayMinMaxMean({-3, -1}, 1);
    EXPECT_EQ(r.Min, -3);
    EXPECT_EQ(r.Max, 0);
    EXPECT_EQ(r.Mean, -2);
    const auto only = ArrayMinMaxMean({5, 1, 9, 100}, 2);
    EXPECT_EQ(only.Min, 1);
    EXPECT_EQ(only.Max, 9);
    EXPECT_EQ(only.Mean, 5);
    const auto none = ArrayMinMaxMean({}, -1);
    EXPECT_EQ(none.Min, 0);
    EXPECT_EQ(none.Mean, 0);
}
