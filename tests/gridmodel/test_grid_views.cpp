/*
 * Checks the fixed tables that link grid views to codes, function keys and buttons. A button
 * becomes a view code with the help of the source group chosen before, and a view code gives back
 * the group to remember. The two prepared views stand apart from the eight listed ones and have
 * their own lookups.
 */
#include "UGridViews.h"

#include <gtest/gtest.h>

TEST(GridViews, MenuOrderCodesAndKeys) {
    // The view at position k has code 1 << k and key 5 + k, so the eighth ends at code 128 and key
    // 12.
    int k = 0;
    for (const TGridViewInfo& v : GridViews()) {
        EXPECT_EQ(v.Code, 1 << k);
        EXPECT_EQ(v.FunctionKey, 5 + k);
        EXPECT_EQ(FindGridView(v.Code), &v);
        ++k;
    }
    EXPECT_EQ(k, 8);
    for (int bad : {0, 3, 256, -1})
        EXPECT_EQ(FindGridView(bad), nullptr);
}

TEST(GridViews, ButtonsFollowTheLastSource) {
    using B = TViewButton;
    const struct {
        B button;
        TSourceGroup source;
        int view;
    } cases[] = {
        {B::Rt, kSourceDiff, 1},      {B::Koef, kSourceProg, 2},     {B::Pcn, kSourceLog, 4},
        {B::Pcn, kSourceProg, 8},     {B::Pcn, kSourceDiff, 16},     {B::Bcn, kSourceLog, 32},
        {B::Bcn, kSourceProg, 64},    {B::Bcn, kSourceDiff, 128},    {B::PcnProg, kSourceDiff, 8},
        {B::BcnLog, kSourceDiff, 32}, {B::BcnDiff, kSourceLog, 128}, {B::PcnLog, kSourceProg, 4},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ViewForButton(c.button, c.source), c.view)
            << static_cast<int>(c.button) << " " << int(c.source);

    // Views 1 and 2 hand back the group they were given. Each other row starts from a different
    // group than it expects, so merely returning the input would fail.
    const struct {
        int view;
        TSourceGroup before, after;
    } sources[] = {{4, kSourceDiff, kSourceLog},  {32, kSourceProg, kSourceLog},
                   {8, kSourceLog, kSourceProg},  {64, kSourceDiff, kSourceProg},
                   {16, kSourceLog, kSourceDiff}, {128, kSourceProg, kSourceDiff},
                   {1, kSourceProg, kSourceProg}, {2, kSourceDiff, kSourceDiff}};
    for (const auto& s : sources)
        EXPECT_EQ(SourceGroupOf(s.view, s.before), s.after) << s.view;

    // Only the four large buttons carry hints.
    for (const TViewButtonInfo& b : ViewButtons())
        EXPECT_EQ(b.Hint.isEmpty(), static_cast<int>(b.Button) >= 4) << b.Caption.toStdString();
}

TEST(GridViews, PreparedViewsFollowTheirGroupsWithShift) {
    const TGridViewInfo* pcn = PreparedViewAfter(16);
    const TGridViewInfo* bcn = PreparedViewAfter(128);
    ASSERT_TRUE(pcn && bcn);
    EXPECT_EQ(pcn->Code, kViewPcnPrepared);
    EXPECT_EQ(bcn->Code, kViewBcnPrepared);
    for (const TGridViewInfo* v : {pcn, bcn}) {
        EXPECT_EQ(v->MenuCaption, QStringLiteral("Подготовленная таблица"));
        EXPECT_TRUE(v->Shift);
        EXPECT_EQ(FindAnyGridView(v->Code), v);
        EXPECT_EQ(FindGridView(v->Code), nullptr);
        EXPECT_TRUE(IsPreparedView(v->Code));
    }
    // Shift is added to the key of the group's first view: 7 is also the key of view 4, and 10
    // that of view 32.
    EXPECT_EQ(pcn->FunctionKey, 7);
    EXPECT_EQ(bcn->FunctionKey, 10);
    for (int code : {1, 4, 32, 64})
        EXPECT_EQ(PreparedViewAfter(code), nullptr);
    EXPECT_EQ(FindAnyGridView(64), FindGridView(64));
}
