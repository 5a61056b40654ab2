#include "UFuncColor.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

TEST(ColorRamp, StepsFromStartTowardsEnd) {
    const struct {
        int count;
        TColor start, end;
        int minCount;
        TArrayOfColor expected;
    } cases[] = {
        {0, 0x000000, 0xFFFFFF, 3, {}},
        {1, 0x102030, 0xFFFFFF, 3, {0x102030}},
        // Two colours end halfway; 127.5 rounds to the even 128.
        {2, 0x000000, 0xFF0000, 3, {0x000000, 0x800000}},
        // -63.5 rounds to the even -64: 0xFF - 64 = 0xBF.
        {2, 0xFFFFFF, 0xFFFF80, 3, {0xFFFFFF, 0xFFFFBF}},
        {3, 0xFFFFFF, 0xFF2B2B, 3, {0xFFFFFF, 0xFF9595, 0xFF2B2B}},
        {5, 0x000000, 0x0000FF, 3, {0x000000, 0x000040, 0x000080, 0x0000BF, 0x0000FF}},
        // A minimum count below 2 would divide by zero: the ramp stays on the start colour.
        {1, 0x123456, 0xFFFFFF, 1, {0x123456}},
        {1, 0x123456, 0xFFFFFF, -4, {0x123456}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(MakeColorRamp(c.count, c.start, c.end, c.minCount), c.expected)
            << c.count << " " << c.minCount;
}

TEST(Gradient, BandsFollowTheDistinctValues) {
    const struct {
        std::vector<double> values;
        size_t bands;
    } cases[] = {
        {{5, 5, 5}, 1},
        {{1, 2}, 2},
        {{1, 2, 3}, 2},
        {{1, 2, 3, 4}, 3},
        {{0.0, -0.0, 1}, 2}, // 0 and -0 are one number
        {{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20}, 8},
        {{NAN, NAN, 1}, 2}, // every NaN differs from every number, itself included
    };
    for (const auto& c : cases) {
        const TGradientColors g = MakeGradient(c.values, 0xFFFFFF, 1.0, 0.3, 0xFF796D);
        EXPECT_EQ(g.Values.size(), c.bands) << c.values.size();
        EXPECT_EQ(g.Colors, MakeColorRamp(static_cast<int>(c.bands), 0xFFFFFF, 0xFF796D, 3));
        EXPECT_EQ(g.Sred, 1.0);
        for (size_t i = 0; i < g.Values.size(); ++i)
            EXPECT_DOUBLE_EQ(g.Values[i], (i + 1) * 0.3 / c.bands);
    }
    const TGradientColors empty = MakeGradient({}, 0xFFFFFF, 7, 1, 0);
    EXPECT_EQ(empty.Sred, 0);
    EXPECT_TRUE(empty.Values.empty());
    EXPECT_TRUE(empty.Colors.empty());
}

TEST(Gradient, ColourOfTheFirstBandBeyondTheDistance) {
    // Three bands of width 1 around 10: limits 1, 2, 3.
    const TGradientColors g = MakeGradient({1, 2, 3, 4}, 0x000000, 10, 3, 0x0000FF);
    ASSERT_EQ(g.Colors, (TArrayOfColor{0x000000, 0x000080, 0x0000FF}));
    const struct {
        double x;
        TColor expected;
    } cases[] = {{10, 0x000000},  {9.5, 0x000000},  {11, 0x000080}, // a limit belongs to the next
                 {8.5, 0x000080}, {12.9, 0x0000FF}, {13, 0x0000FF}, {-100, 0x0000FF}};
    for (const auto& c : cases)
        EXPECT_EQ(GetGradientColor(g, c.x), c.expected) << c.x;

    EXPECT_EQ(GetGradientColor(TGradientColors{}, 3), 0xFFFFFFu);
    // A range of 0 gives every value the last colour, the centre included; of two bands that
    // is the colour halfway to the end colour.
    const TGradientColors flat = MakeGradient({0, 1, 2}, 0xFFFFFF, 0, 0, 0xFFFF80);
    EXPECT_EQ(GetGradientColor(flat, 0), 0xFFFFBFu);
    EXPECT_EQ(GetGradientColor(flat, 2), 0xFFFFBFu);
}

TEST(Gradient, SpreadAroundTheMean) {
    // Mean 5, reaching down to 2 and up to 9: range 4.
    TGradientColors g = MakeGradientFromSpread({2, 4, 9}, 0xFFFFFF, 0x2B2BFF);
    EXPECT_DOUBLE_EQ(g.Sred, 5);
    ASSERT_EQ(g.Values.size(), 2u);
    EXPECT_DOUBLE_EQ(g.Values.back(), 4);

    // All negative: the largest value counts as 0, so the scale reaches up to 0.
    g = MakeGradientFromSpread({-3, -1}, 0xFFFFFF, 0x2B2BFF);
    EXPECT_DOUBLE_EQ(g.Sred, -2);
    EXPECT_DOUBLE_EQ(g.Values.back(), 2);

    g = MakeGradientFromSpread({}, 0xFFFFFF, 0x2B2BFF);
    EXPECT_TRUE(g.Values.empty());
    EXPECT_EQ(GetGradientColor(g, 1), 0xFFFFFFu);
}

TEST(CellColors, GrowOnDemand) {
    TGridTableColor t;
    // Reading grows the row to the column with the default; rows before it stay empty.
    EXPECT_EQ(GetCellColor(t, 2, 1, 0x111111), 0x111111u);
    ASSERT_EQ(t.size(), 2u);
    EXPECT_TRUE(t[0].empty());
    EXPECT_EQ(t[1], (TArrayOfColor{0x111111, 0x111111, 0x111111}));

    // Storing grows with the window colour and keeps what is there.
    SetCellColor(t, 4, 1, 0xABCDEF);
    EXPECT_EQ(t[1], (TArrayOfColor{0x111111, 0x111111, 0x111111, kWindowColor, 0xABCDEF}));
    EXPECT_EQ(GetCellColor(t, 4, 1, 0), 0xABCDEFu);
    EXPECT_EQ(StoredCellColor(t, 4, 1, 0), 0xABCDEFu);

    // Peeking never grows; painting the stored colour stores the default for a new cell.
    EXPECT_EQ(StoredCellColor(t, 9, 9, 0x222222), 0x222222u);
    EXPECT_EQ(t.size(), 2u);
    EXPECT_EQ(PaintStoredCellColor(t, 0, 3, 0x333333), 0x333333u);
    EXPECT_EQ(StoredCellColor(t, 0, 3, 0), 0x333333u);

    // Negative indexes store nothing.
    SetCellColor(t, -1, 0, 0x444444);
    EXPECT_EQ(GetCellColor(t, 0, -1, 0x555555), 0x555555u);
    EXPECT_EQ(t.size(), 4u);
    EXPECT_TRUE(t[0].empty());
}
