#include "UGridGeometry.h"
#include "UObjRt.h"

#include <gtest/gtest.h>

namespace {
TObjLogItem Kept(float airCycle, float koef = 1.0f, uint8_t rtNum = 0) {
    TObjLogItem s;
    s.AdditIsSave = true;
    s.ItemFlowAirCycle = airCycle;
    s.ItemKoef = koef;
    s.AdditRtNum = rtNum;
    return s;
}
} // namespace

TEST(Rt, BuiltFromModelTransposed) {
    const TObjCtpProgram model;
    TObjRtList list(model);
    const TObjRt& p = list.GetByNum(RtNumOf(1, 0)); // RPM index 1, throttle index 0
    EXPECT_EQ(p.RtNum, 16);
    EXPECT_EQ(p.RtRpm, 720);
    EXPECT_EQ(p.RtDros, 0);
    EXPECT_EQ(p.CtpBcn, 115);
    EXPECT_EQ(list.GetByNum(3).RtDros, 6);
    EXPECT_EQ(list.GetByNum(3).CtpBcn, model.ValueBCN[CtpTableIndexOfRt(3)]);
}

TEST(Rt, EmptyPointShowsFirmwareValues) {
    TObjRt p;
    p.CtpBcn = 200;
    p.CtpPcn = 1.25f;
    EXPECT_EQ(p.GetBcnLog(), 200);
    EXPECT_FLOAT_EQ(p.GetKoefLog(), 1.0f);
    EXPECT_FLOAT_EQ(p.GetPcnLog(), 1.25f);
    p.AddLogItem(Kept(0.4f));
    p.AddLogItem(Kept(0.3f));
    EXPECT_EQ(p.GetBcnLog(), 200) << "a mean that rounds to 0 falls back to the firmware";
}

TEST(Rt, LearnedValues) {
    TObjRt p;
    for (float a : {99.5f, 100.5f, 99.0f})
        p.AddLogItem(Kept(a, 1.5f));
    EXPECT_EQ(p.ArrayBCN, (std::vector<uint16_t>{100, 100, 99}));
    // Values read back from a log keep the low 16 bits of their rounding.
    TObjRt odd;
    for (float a : {-5.0f, 70000.0f, 1e10f})
        odd.AddLogItem(Kept(a));
    EXPECT_EQ(odd.ArrayBCN, (std::vector<uint16_t>{65531, 4464, 58368}));
    EXPECT_EQ(p.GetHitCount(), 3u);
    EXPECT_EQ(p.LogList.ItemCount(), 3);
    EXPECT_EQ(p.GetBcnLog(), 100); // 299 / 3 = 99.67
    p.CtpPcn = 1.5f;
    EXPECT_FLOAT_EQ(p.GetPcnLog(), 1.99209f); // 2.25 capped
    p.CtpPcn = 1.0f;
    EXPECT_FLOAT_EQ(p.GetPcnLog(), 1.5f);

    TObjRt zero;
    zero.CtpPcn = 1.5f;
    zero.AddLogItem(Kept(10, 0.0f));
    EXPECT_FLOAT_EQ(zero.GetPcnLog(), 0.0f);
    TObjRt neg;
    neg.CtpPcn = 1.0f;
    neg.AddLogItem(Kept(10, -0.5f));
    EXPECT_FLOAT_EQ(neg.GetPcnLog(), 0.0f);

    TObjRt big;
    big.AddLogItem(Kept(1000));
    big.AddLogItem(Kept(700));
    EXPECT_EQ(big.GetBcnLog(), 680);

    TObjRt even;
    even.AddLogItem(Kept(100));
    even.AddLogItem(Kept(101));
    EXPECT_EQ(even.GetBcnLog(), 100); // 100.5 rounds to even
}

TEST(Rt, RefusesUnsavedSamplesAndClears) {
    TObjRt p;
    TObjLogItem s = Kept(50);
    s.AdditIsSave = false;
    p.AddLogItem(s);
    EXPECT_EQ(p.GetHitCount(), 0u);
    EXPECT_TRUE(p.ArrayBCN.empty() && p.ArrayKoef.empty() && p.LogList.empty());
    p.CtpBcn = 7;
    p.AddLogItem(Kept(50));
    p.Clear();
    EXPECT_EQ(p.GetHitCount(), 0u);
    EXPECT_EQ(p.GetBcnLog(), 7);
}

TEST(RtList, ImportProgramKeepsPointsWithUnchangedGrid) {
    TObjCtpProgram model;
    TObjRtList list(model);
    for (int n = 0; n < 256; ++n)
        list.GetByNum(static_cast<uint8_t>(n)).AddLogItem(Kept(50));

    TObjCtpProgram same;
    same.ValueBCN.fill(300);
    list.ImportCtpProgram(same);
    for (int n = 0; n < 256; ++n) {
        EXPECT_EQ(list.GetByNum(static_cast<uint8_t>(n)).GetHitCount(), 1u);
        EXPECT_EQ(list.GetByNum(static_cast<uint8_t>(n)).CtpBcn, 300);
    }

    TObjCtpProgram moved;
    moved.ValueRPM[3] = 1000;
    list.ImportCtpProgram(moved);
    for (int n = 0; n < 256; ++n) {
        const TObjRt& p = list.GetByNum(static_cast<uint8_t>(n));
        EXPECT_EQ(p.GetHitCount(), (RtRpmIndex(n) == 3) ? 0u : 1u) << n;
        EXPECT_EQ(p.RtNum, n);
    }
    EXPECT_EQ(list.GetByNum(RtNumOf(3, 5)).RtRpm, 1000);
    list.Clear();
    EXPECT_EQ(list.GetByNum(0).GetHitCount(), 0u);
}

TEST(RtList, ImportLogListKeepsOnlySavedSamplesAtTheirStoredPoint) {
    TObjRtList list{TObjCtpProgram()};
    TObjLogList samples;
    samples.AddItem(Kept(10, 1.0f, 5));
    TObjLogItem unsaved = Kept(20, 1.0f, 5);
    unsaved.AdditIsSave = false;
    samples.AddItem(unsaved);
    samples.AddItem(Kept(30, 1.0f, 200));
    list.ImportLogList(samples, false);
    EXPECT_EQ(list.GetByNum(5).GetHitCount(), 1u);
    EXPECT_EQ(list.GetByNum(200).GetHitCount(), 1u);
    list.ImportLogList(samples, true);
    EXPECT_EQ(list.GetByNum(5).GetHitCount(), 2u);
}
