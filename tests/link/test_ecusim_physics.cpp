// The physical engine of the simulator: its air filling is curved as a real engine's, its
// firmware misses it smoothly, and its drivers hold points as the flag says.
#include "EcuAirModel.h"
#include "EcuEngineModel.h"
#include "EcuSimArgs.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>

// Steep at small openings, where the throttle alone limits the flow (the filling then falls
// as 1 / speed and grows with the plate's open area, faster than linearly), bending over once
// the manifold fills and saturating at large openings; smooth in speed. So a bilinear table is
// off between its nodes however right the nodes are.
TEST(EcuAirModel, FillingIsCurvedAsAnEngines) {
    using EcuAir::CycleAir;
    for (const double rpm : {900.0, 2000.0, 4000.0, 6000.0}) {
        const double slopeSmall = (CycleAir(rpm, 6) - CycleAir(rpm, 2)) / 4;
        const double slopeLarge = (CycleAir(rpm, 80) - CycleAir(rpm, 60)) / 20;
        EXPECT_GT(slopeSmall, 5 * slopeLarge) << rpm;
        EXPECT_LT(CycleAir(rpm, 100) / CycleAir(rpm, 80) - 1, 0.03) << rpm;
        // The bend: convex while choked, concave after, once.
        int turns = 0;
        double last = 1;
        for (double t = 1; t < 99; t += 1) {
            const double bend = CycleAir(rpm, t - 1) + CycleAir(rpm, t + 1) - 2 * CycleAir(rpm, t);
            turns += (bend < 0) != (last < 0);
            last = bend;
            if (t > 30) {
                EXPECT_LT(bend, 0) << rpm << " rpm, " << t << " %";
            }
        }
        EXPECT_EQ(turns, 1) << rpm;
    }
    // A closed throttle chokes: the air per cycle falls as 1 / speed.
    EXPECT_NEAR(CycleAir(3000, 0) * 3000 / (CycleAir(1500, 0) * 1500), 1.0, 0.08);
    // Smooth in speed: no kinks along the range.
    for (double rpm = 700; rpm < 7500; rpm += 50) {
        const double a = CycleAir(rpm - 50, 30), b = CycleAir(rpm, 30), c = CycleAir(rpm + 50, 30);
        EXPECT_LT(std::abs(a + c - 2 * b), 0.01 * b) << rpm;
    }
    // Between the 10 % and 14 % nodes at 1,950 rpm the truth lies above their mean, between
    // 0 and 2 % below it.
    const TEcuEngineModel model;
    EXPECT_GT(model.TrueAirAt(1950, 12) / ((model.TrueBcn(7, 5) + model.TrueBcn(7, 6)) / 2) - 1,
              0.01);
    EXPECT_LT(model.TrueAirAt(1950, 1) / ((model.TrueBcn(7, 0) + model.TrueBcn(7, 1)) / 2) - 1,
              -0.01);
    EXPECT_DOUBLE_EQ(model.TrueBcn(7, 2), CycleAir(1950, 4));
}

namespace {
// Where a road drive's holds sit, in cells off their nearest node (speed and throttle), and
// how long they last.
struct THolds {
    double MeanOff = 0, LargestOff = 0;
    double Shortest = 1e9, Longest = 0;
    int Count = 0;
    int Replanned = 0; // holds neither of the plan's lengths (2 s cruises, 6 s stretches)
};

THolds HoldsOf(TEcuDrive Drive, uint32_t Seed) {
    TEcuModelOptions o;
    o.Warm = true;
    o.Drive = Drive;
    o.Seed = Seed;
    o.Ideal = true; // the drive is the same either way; the exact engine is quicker
    const TEcuEngineModel model(o);
    const TEcuRoadDrive road(Drive == TEcuDrive::NearNode   ? TRoadStyle::NearNode
                             : Drive == TEcuDrive::FreeRoad ? TRoadStyle::Free
                             : Drive == TEcuDrive::Quick    ? TRoadStyle::Quick
                                                            : TRoadStyle::OnNode,
                             Seed);
    THolds h;
    const auto& dros = model.GridDros();
    for (const TRoadLeg& l : road.Legs()) {
        if (l.Idle || l.PosFrom != l.PosTo || l.ThrottleFrom <= 1 || l.ThrottleFrom >= 74) continue;
        const double pos = l.PosFrom, off = std::abs(pos - std::nearbyint(pos));
        // The throttle's offset in cells of its side.
        double tOff = 0;
        for (size_t j = 0; j + 1 < dros.size(); ++j)
            if (l.ThrottleFrom >= dros[j] && l.ThrottleFrom <= dros[j + 1]) {
                const double f = (l.ThrottleFrom - dros[j]) / (dros[j + 1] - dros[j]);
                tOff = std::min(f, 1 - f);
            }
        h.MeanOff += (off + tOff) / 2;
        h.LargestOff = std::max({h.LargestOff, off, tOff});
        h.Shortest = std::min(h.Shortest, l.Seconds);
        h.Longest = std::max(h.Longest, l.Seconds);
        h.Replanned += l.Seconds != 2 && l.Seconds != 6;
        ++h.Count;
    }
    h.MeanOff /= std::max(h.Count, 1);
    return h;
}
} // namespace

TEST(EcuDrivers, HoldPointsAsTheirFlagSays) {
    const THolds onNode = HoldsOf(TEcuDrive::Road, 1);
    const THolds nearNode = HoldsOf(TEcuDrive::NearNode, 1);
    const THolds free = HoldsOf(TEcuDrive::FreeRoad, 1);
    const THolds quick = HoldsOf(TEcuDrive::Quick, 1);
    EXPECT_EQ(onNode.LargestOff, 0);
    // A person's scatter: about 10-15 % of a cell, never half-way.
    EXPECT_GT(nearNode.MeanOff, 0.06);
    EXPECT_LT(nearNode.MeanOff, 0.15);
    EXPECT_LE(nearNode.LargestOff, 0.4);
    // Anywhere in the cells around the node.
    EXPECT_GT(free.MeanOff, 0.18);
    EXPECT_GT(free.LargestOff, 0.4);
    // Quick crossings: holds of 2-6 s.
    EXPECT_GE(quick.Shortest, 2.0);
    EXPECT_LE(quick.Longest, 6.0);
    EXPECT_GT(quick.Replanned, quick.Count * 9 / 10);
    EXPECT_EQ(nearNode.Replanned, 0);
    // The seed chooses the drive: another seed holds elsewhere, the same one the same.
    EXPECT_NE(HoldsOf(TEcuDrive::NearNode, 2).MeanOff, nearNode.MeanOff);
    EXPECT_EQ(HoldsOf(TEcuDrive::NearNode, 1).MeanOff, nearNode.MeanOff);
}

// The simulator's new options: a good value is taken, a bad one named and nothing taken.
TEST(EcuSimArgs, DriversAndPurgeTail) {
    TEcuSimArgs args;
    std::string error;
    const std::map<std::string, TEcuDrive> drives = {{"sweep", TEcuDrive::Sweep},
                                                     {"road", TEcuDrive::Road},
                                                     {"near", TEcuDrive::NearNode},
                                                     {"free", TEcuDrive::FreeRoad},
                                                     {"quick", TEcuDrive::Quick}};
    for (const auto& [name, drive] : drives) {
        ASSERT_TRUE(ParseEcuSimArgs({"--drive", name, "--purge-tail-s", "4.5"}, args, &error))
            << error;
        EXPECT_EQ(args.Sim.Model.Drive, drive);
        EXPECT_EQ(args.Sim.Model.PurgeTailSeconds, 4.5);
    }
    const std::vector<std::vector<std::string>> bad = {
        {"--drive", "nearnode"},  {"--drive"},
        {"--purge-tail-s", "-1"}, {"--purge-tail-s", "61"},
        {"--purge-tail-s", "x"},  {"--purge-tail-s"}};
    for (const auto& b : bad) {
        error.clear();
        EXPECT_FALSE(ParseEcuSimArgs(b, args, &error)) << b[0];
        EXPECT_NE(error.find(b[0]), std::string::npos) << error;
        EXPECT_EQ(args.Sim.Model.PurgeTailSeconds, 0) << b[0];
        EXPECT_EQ(args.Sim.Model.Drive, TEcuDrive::Sweep) << b[0];
    }
}
