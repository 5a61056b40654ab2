// Pairing an ECU sample with the wideband reading of its gas: the reading at the sample's time
// plus the sensor's delay, between its neighbours.
#include "UWidebandTimeline.h"

#include <gtest/gtest.h>

namespace {
using S = TWidebandState;

TWidebandReading At(int64_t t, double lambda, S state = S::Valid) {
    TWidebandReading r;
    r.TimeMs = t;
    r.State = state;
    r.Lambda = lambda;
    r.Afr = lambda * 14.7;
    return r;
}
} // namespace

TEST(WidebandTimeline, ReadsBetweenNeighboursAfterTheDelay) {
    TWidebandTimeline line(100, 250);
    line.Add(At(1000, 1.00));
    line.Add(At(1100, 0.90));
    line.Add(At(1200, 0.90, S::Warming));
    line.Add(At(1300, 1.10));
    line.Add(At(1700, 1.20)); // after a gap of 400 ms
    line.Add(At(1650, 0.50)); // out of order: dropped
    struct Case {
        int64_t Time, Delay;
        S State;
        double Lambda;
    };
    const Case cases[] = {
        {1000, 0, S::Valid, 1.00},    // on a reading
        {900, 150, S::Valid, 0.95},   // half way, the delay counted
        {1025, 50, S::Valid, 0.925},  // three quarters
        {1000, 150, S::Warming, 0},   // beside a reading that is not valid
        {1250, 0, S::Warming, 0},     // on either side of it
        {1500, 0, S::NoData, 0},      // the gap is too wide
        {1700, 0, S::Valid, 1.20},    // the newest
        {1600, 150, S::NoData, 0},    // not yet arrived
        {500, 0, S::NoData, 0},       // before the oldest
        {1800, -100, S::Valid, 1.20}, // a negative delay reads earlier
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.Time << " + " << c.Delay);
        const TWidebandReading r = line.At(c.Time, c.Delay);
        EXPECT_EQ(r.TimeMs, c.Time + c.Delay);
        ASSERT_EQ(WidebandStateName(r.State), WidebandStateName(c.State));
        if (c.State == S::Valid) {
            EXPECT_NEAR(r.Lambda, c.Lambda, 1e-9);
            EXPECT_NEAR(r.Afr, c.Lambda * 14.7, 1e-9);
        }
    }
    EXPECT_EQ(line.Size(), 5u);
    EXPECT_DOUBLE_EQ(line.Latest().Lambda, 1.20);
}

TEST(WidebandTimeline, KeepsOnlyTheNewest) {
    TWidebandTimeline line(3);
    EXPECT_EQ(line.Latest().State, S::NoData);
    for (int i = 0; i < 10; ++i)
        line.Add(At(i * 100, 1 + i / 100.0));
    EXPECT_EQ(line.Size(), 3u);
    EXPECT_EQ(line.At(600, 0).State, S::NoData);
    EXPECT_NEAR(line.At(750, 0).Lambda, 1.075, 1e-9);
    line.Clear();
    EXPECT_EQ(line.At(900, 0).State, S::NoData);
}
