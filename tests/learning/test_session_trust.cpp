// What a point's trust owes to the rest of the session: the engine's drift between visits,
// told by the points seen more than once, and where in the cell its samples were taken; and
// node fit, which carries the samples to their node.
#include "RegionalFormat.h"
#include "URtHint.h"
#include "URtNodeFit.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

namespace {
// A filling curved in throttle as an engine's is (steep at small openings), the same at every
// speed; the firmware holds it 8 % high at the nodes.
double Curved(double Throttle) {
    return 400 * (1 - std::exp(-Throttle / 8));
}

std::unique_ptr<TObjCtpProgram> CurvedFirmware() {
    auto p = std::make_unique<TObjCtpProgram>();
    for (int i = 0; i < kGridSize; ++i)
        for (int j = 0; j < kGridSize; ++j)
            p->ValueBCN[static_cast<size_t>(CtpTableIndex(i, j))] = static_cast<int32_t>(
                std::lround(Curved(p->ValueDros[static_cast<size_t>(j)]) * 1.08));
    return p;
}

// A kept sample of point n at a throttle, its air read off the curve.
TObjLogItem At(const TObjRt& Point, double Throttle, uint32_t Time, double Air = -1,
               float Koef = 1.0f) {
    TObjLogItem s(static_cast<int32_t>(Time));
    s.AdditIsSave = true;
    s.AdditRtNum = Point.RtNum;
    s.ItemRPM = Point.RtRpm;
    s.ItemDros = static_cast<uint8_t>(Throttle);
    s.ItemFlowAirCycle = static_cast<float>(Air >= 0 ? Air : Curved(Throttle));
    s.ItemKoef = Koef;
    return s;
}

constexpr int kNode = 3 * 16 + 2; // 990 rpm, throttle 4 %; the next throttle node is 6 %
} // namespace

// Samples held on one side of a node: their mean is the filling there, not at the node; node
// fit carries each by the firmware's shape and lands near the node's own.
TEST(NodeFit, CarriesSamplesOnOneSideToTheirNode) {
    const auto firmware = CurvedFirmware();
    TObjRtList points(*firmware);
    TObjRt& rt = points.GetByNum(kNode);
    for (uint32_t k = 0; k < 10; ++k)
        rt.AddLogItem(At(rt, 5, k * 100)); // half-way to the next node
    const double truth = Curved(4);

    const TObjRtList fitted = NodeFitted(points);
    const TObjRt& carried = fitted.GetByNum(kNode);
    // The firmware is bilinear between its nodes, the truth curved: what is left is the
    // curve's own bend over half a cell, a twentieth of the documented mean's bias.
    const double documented = std::abs(rt.GetBcnLog() - truth) / truth;
    EXPECT_GT(documented, 0.15);
    EXPECT_LT(std::abs(carried.GetBcnLog() - truth) / truth, documented / 10);
    // The PCN needs no carrying, and what else the point holds stays.
    EXPECT_EQ(carried.GetPcnLog(), rt.GetPcnLog());
    EXPECT_EQ(carried.GetHitCount(), rt.GetHitCount());
    EXPECT_EQ(carried.Counts, rt.Counts);
    // A locked point keeps its samples as they are.
    TRtLocks locks;
    locks.set(kNode);
    EXPECT_EQ(NodeFitted(points, locks).GetByNum(kNode).GetBcnLog(), rt.GetBcnLog());
}

// A BCN point whose samples' places alone move its mean by more than its standard error is
// not trusted, and its hint says why; on the node, or carried there by node fit, it is.
TEST(RtTier, PlacesOfTheSamplesThatMoveTheMeanAreNotTrusted) {
    SetRegional(TRegionalFormat::Russian());
    const auto firmware = CurvedFirmware();
    const struct {
        const char* Name;
        double Throttle;
        bool Fit;
        TRtTier Tier;
    } cases[] = {
        {"on the node", 4, false, TRtTier::Sure},
        {"half a cell above", 5, false, TRtTier::Spread},
        {"half a cell above, node fit", 5, true, TRtTier::Sure},
    };
    for (const auto& c : cases) {
        TObjRtList points(*firmware);
        TObjRt& rt = points.GetByNum(kNode);
        for (uint32_t k = 0; k < 10; ++k)
            rt.AddLogItem(At(rt, c.Throttle, k * 100, Curved(c.Throttle) + (k % 2 ? 0.6 : -0.6)));
        const TObjRtList fitted = NodeFitted(points);
        const TObjRt& judged = c.Fit ? fitted.GetByNum(kNode) : rt;
        EXPECT_EQ(judged.GetTier(5), c.Tier) << c.Name;
        EXPECT_EQ(judged.GetPcnTier(5), TRtTier::Sure) << c.Name;
        EXPECT_EQ(RtCellHint(judged, 5).contains(QStringLiteral("БЦН смещён местом записей")),
                  c.Tier == TRtTier::Spread)
            << c.Name;
    }
}

// Points seen on two visits tell the session's drift between visits; a point seen once is
// then never surer than that drift, however many samples it holds. A lone point knows no
// drift; a session that cannot tell it yet counts a one-visit point's own spread.
TEST(RtSpread, OneVisitPointUnderDrift) {
    const auto firmware = CurvedFirmware();
    auto session = [&](int RepeatPoints) {
        auto points = std::make_unique<TObjRtList>(*firmware);
        for (int p = 0; p < RepeatPoints; ++p) {
            TObjRt& rt = points->GetByNum(static_cast<uint8_t>(100 + p));
            // Two visits two minutes apart, 4 % apart in both tables, little spread in each.
            for (uint32_t k = 0; k < 6; ++k)
                rt.AddLogItem(At(rt, rt.RtDros, k * 50, 102 + (k % 2 ? 0.2 : -0.2), 1.02f));
            for (uint32_t k = 0; k < 6; ++k)
                rt.AddLogItem(At(rt, rt.RtDros, 12000 + k * 50, 98 + (k % 2 ? 0.2 : -0.2), 0.98f));
        }
        TObjRt& once = points->GetByNum(kNode + 16);
        for (uint32_t k = 0; k < 40; ++k) // 20 s of one visit: four stretches
            once.AddLogItem(
                At(once, once.RtDros, k * 50, k % 2 ? 101 : 99, k % 2 ? 1.001f : 0.999f));
        return points;
    };

    const auto known = session(10);
    const TRtDrift drift = known->Drift();
    ASSERT_TRUE(drift.Known);
    EXPECT_NEAR(std::sqrt(drift.Bcn), 0.028, 0.002); // 4 % apart: an SD of 2.8 % per visit
    EXPECT_NEAR(std::sqrt(drift.Koef), 0.028, 0.002);
    const TObjRt& once = known->GetByNum(kNode + 16);
    EXPECT_EQ(once.Spread.Visits, 1u);
    EXPECT_GE(once.RelSeBcn(), std::sqrt(drift.Bcn));
    EXPECT_GE(once.SeKoef(), std::sqrt(drift.Koef));
    EXPECT_EQ(once.GetTier(5), TRtTier::Spread);
    // Two visits halve the drift's share.
    const TObjRt& twice = known->GetByNum(100);
    EXPECT_NEAR(twice.Spread.EffectiveVisits(), 2.0, 1e-9);

    const TObjRt lone = once; // a copy belongs to no session
    EXPECT_LT(lone.RelSeBcn(), 0.006);
    EXPECT_EQ(lone.GetTier(5), TRtTier::Sure);

    const auto unknown = session(3);
    EXPECT_FALSE(unknown->Drift().Known);
    const TObjRt& early = unknown->GetByNum(kNode + 16);
    EXPECT_GE(early.SeBcn(), early.Spread.SdBcn());
}
