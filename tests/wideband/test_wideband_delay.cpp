// The wideband's delay estimated from synthetic drives: a closed loop swinging the mixture
// around lambda 1 with uneven half periods, a narrowband that switches with it, sampled as the
// ECU's live data is, and a wideband that reports the same gas later, with noise.
#include "UWidebandDelay.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

namespace {
struct TSynthetic {
    std::vector<TNarrowbandSample> Narrowband;
    std::vector<TWidebandReading> Wideband;
};

struct TDrive {
    int DelayMs = 150;
    double NoiseSd = 0.004; // the wideband's noise, lambda
    int Seconds = 300;
    bool ClosedLoop = true;
    bool Voltage = false;   // the live data gives the sensor's voltage, not the flag
    bool Unrelated = false; // the wideband watches another engine
    uint32_t Seed = 1;
};

TSynthetic Make(const TDrive& d) {
    std::mt19937 g(d.Seed);
    std::uniform_int_distribution<int> lag(100, 600);
    std::normal_distribution<double> noise(0, d.NoiseSd);
    std::uniform_int_distribution<int> jitter(-30, 30);
    // The mixture at the sensors in 1 ms steps, as a closed loop makes it: a ramp that turns a
    // random while after it crosses lambda 1, so the half periods are uneven.
    const int n = d.Seconds * 1000;
    auto swing = [&](std::vector<double>& out) {
        out.resize(static_cast<size_t>(n));
        double v = 0.001;
        int dir = 1, turnAt = lag(g);
        for (int t = 0; t < n; ++t) {
            const double before = v;
            v += dir * 0.03 * 0.001; // 3 % a second
            if ((before > 0) != (v > 0)) turnAt = t + lag(g);
            if (t == turnAt) dir = v > 0 ? -1 : 1;
            out[static_cast<size_t>(t)] = 1 + v;
        }
    };
    std::vector<double> gas, other;
    swing(gas);
    swing(other);
    TSynthetic s;
    // The ECU's samples: about every 200 ms with the link's jitter.
    for (int t = 0; t < n; t += 200 + jitter(g)) {
        TNarrowbandSample x;
        x.TimeMs = t;
        x.ClosedLoop = d.ClosedLoop;
        const bool rich = gas[static_cast<size_t>(t)] < 1;
        x.Rich = rich;
        if (d.Voltage) {
            x.Rich = !rich; // the voltage wins over the flag
            x.Voltage = rich ? 0.8 : 0.1;
        }
        s.Narrowband.push_back(x);
    }
    // The wideband's readings every 82 ms, of the gas as it was DelayMs before.
    const std::vector<double>& seen = d.Unrelated ? other : gas;
    for (int t = d.DelayMs; t < n; t += 82) {
        TWidebandReading r;
        r.TimeMs = t;
        r.State = TWidebandState::Valid;
        r.Lambda = seen[static_cast<size_t>(t - d.DelayMs)] + noise(g);
        r.Afr = r.Lambda * 14.7;
        s.Wideband.push_back(r);
    }
    return s;
}
} // namespace

TEST(WidebandDelay, FindsTheDelayWithin50Ms) {
    struct Case {
        int DelayMs;
        double NoiseSd;
        bool Voltage;
    };
    const Case cases[] = {{0, 0.004, false},  {120, 0.004, false}, {350, 0.004, false},
                          {350, 0.008, true}, {600, 0.002, false}, {950, 0.004, false}};
    for (const Case& c : cases) {
        for (const uint32_t seed : {1u, 2u}) {
            SCOPED_TRACE(testing::Message() << c.DelayMs << " ms, seed " << seed);
            TDrive d;
            d.DelayMs = c.DelayMs;
            d.NoiseSd = c.NoiseSd;
            d.Voltage = c.Voltage;
            d.Seed = seed;
            const TSynthetic s = Make(d);
            const TWidebandDelayEstimate e = EstimateWidebandDelay(s.Narrowband, s.Wideband);
            ASSERT_FALSE(e.NotEnoughData);
            EXPECT_NEAR(e.DelayMs, c.DelayMs, 50);
            EXPECT_GT(e.Quality, 0.4);
            EXPECT_GT(e.Switches, 200);
        }
    }
}

TEST(WidebandDelay, SaysWhenItCannotTell) {
    TDrive open;
    open.ClosedLoop = false;
    TDrive brief;
    brief.Seconds = 8;
    TDrive unrelated;
    unrelated.Unrelated = true;
    EXPECT_TRUE(EstimateWidebandDelay(Make(open).Narrowband, Make(open).Wideband).NotEnoughData);
    EXPECT_TRUE(EstimateWidebandDelay(Make(brief).Narrowband, Make(brief).Wideband).NotEnoughData);
    EXPECT_TRUE(EstimateWidebandDelay(Make(TDrive()).Narrowband, {}).NotEnoughData);
    // Two sensors on different gas agree about as often as chance: a poor quality.
    const TSynthetic u = Make(unrelated);
    const TWidebandDelayEstimate e = EstimateWidebandDelay(u.Narrowband, u.Wideband);
    EXPECT_LT(e.Quality, 0.3);
}
