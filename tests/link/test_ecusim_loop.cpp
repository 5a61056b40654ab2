// The simulated engine's closed loop at held points, sampled as a diagnostic program samples a
// real ECU (5 samples/s), against the figures of a real drive log of a warm car with an ECU of
// this family: the sensor's half period (median 1.0 s, 10-90 % within 0.3-2 s), the spread of
// the correction in a held point (SD 0.003-0.023, typically 0.014; at most ~0.15/s), and the
// first samples after entering a point (about 0.01 off, settled within 3-4 samples).
#include "EcuEngineModel.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <numeric>
#include <vector>

namespace {
constexpr double kSample = 0.2; // 5 samples/s

struct THeld {
    std::vector<double> Koef;
    std::vector<bool> Rich;
};

// Every stretch of samples that holds one grid node in closed loop.
std::vector<THeld> HeldStretches(const TEcuEngineModel& Model, double From, double To) {
    std::vector<THeld> held;
    int node = -1;
    for (double t = From; t < To; t += kSample) {
        const TEcuEngineState s = Model.StateAt(t);
        // Purge windows are the learning conditions' business, not the loop's.
        const bool steady = s.NodeRpm >= 0 && s.ClosedLoop && !s.Adsorber;
        const int at = steady ? s.NodeRpm * 16 + s.NodeDros : -1;
        if (at < 0) {
            node = -1;
            continue;
        }
        if (at != node) held.emplace_back();
        node = at;
        held.back().Koef.push_back((s.KoefRaw + 128) / 256.0);
        held.back().Rich.push_back(s.O2Status);
    }
    return held;
}

double Quantile(std::vector<double> v, double q) {
    std::sort(v.begin(), v.end());
    return v[static_cast<size_t>(q * (v.size() - 1))];
}

double Mean(const std::vector<double>& v, size_t From) {
    return std::accumulate(v.begin() + static_cast<long>(From), v.end(), 0.0) /
           static_cast<double>(v.size() - From);
}
} // namespace

TEST(EcuClosedLoop, HeldPointsBehaveAsInARealDrive) {
    TEcuModelOptions options;
    options.Warm = true;
    options.DwellSeconds = 12;
    options.Seed = 7;
    // The loop's own settling: the engine's slow drift would carry the previous point's state
    // into the next one's first samples as well.
    options.SlowDrift = false;
    const TEcuEngineModel model(options);
    const double from = model.WarmupEnd() + 5;
    const std::vector<THeld> held =
        HeldStretches(model, from, from + 2 * model.SweepSeconds() / 16);
    ASSERT_GE(held.size(), 25u);

    std::vector<double> halves, spreads, steps;
    const size_t entry = 5; // samples before the point's own mean is judged
    std::vector<double> offset(entry, 0.0);
    int entries = 0;
    double lastMean = 0;
    for (const THeld& h : held) {
        if (h.Koef.size() < 30) continue; // cut short by a purge window
        // Half periods: the runs of one sensor state between two switches.
        int run = -1;
        for (size_t k = 1; k < h.Rich.size(); ++k) {
            if (h.Rich[k] != h.Rich[k - 1]) {
                if (run > 0) halves.push_back(run * kSample);
                run = 1;
            } else if (run > 0) {
                ++run;
            }
            steps.push_back(std::abs(h.Koef[k] - h.Koef[k - 1]) / kSample);
        }
        const double mean = Mean(h.Koef, entry);
        double sq = 0;
        for (size_t k = entry; k < h.Koef.size(); ++k)
            sq += (h.Koef[k] - mean) * (h.Koef[k] - mean);
        spreads.push_back(std::sqrt(sq / static_cast<double>(h.Koef.size() - entry - 1)));
        // Entry: how far the first samples still lean toward the previous point's mean.
        if (&h != &held.front() && std::abs(lastMean - mean) > 0.005) {
            const double toward = lastMean > mean ? 1 : -1;
            for (size_t k = 0; k < entry; ++k)
                offset[k] += (h.Koef[k] - mean) * toward;
            ++entries;
        }
        lastMean = mean;
    }
    for (double& o : offset)
        o /= std::max(entries, 1);

    const double median = Quantile(halves, 0.5);
    std::printf("half period: median %.2f s, 10 %% %.2f s, 90 %% %.2f s (%zu)\n", median,
                Quantile(halves, 0.1), Quantile(halves, 0.9), halves.size());
    std::printf("spread: median SD %.4f, 10 %% %.4f, 90 %% %.4f; steps 99 %% %.3f/s\n",
                Quantile(spreads, 0.5), Quantile(spreads, 0.1), Quantile(spreads, 0.9),
                Quantile(steps, 0.99));
    std::printf("entry offset toward the previous point (%d entries):", entries);
    for (double o : offset)
        std::printf(" %.4f", o);
    std::printf("\n");

    EXPECT_GE(median, 0.7);
    EXPECT_LE(median, 1.4);
    EXPECT_GE(Quantile(halves, 0.1), 0.2);
    EXPECT_LE(Quantile(halves, 0.9), 2.6);
    EXPECT_GE(Quantile(spreads, 0.5), 0.009);
    EXPECT_LE(Quantile(spreads, 0.5), 0.019);
    EXPECT_LE(Quantile(spreads, 0.9), 0.026);
    EXPECT_LE(Quantile(steps, 0.99), 0.2);
    EXPECT_GE(offset[0], 0.004);
    EXPECT_LE(offset[0], 0.03);
    EXPECT_LT(offset[3], offset[0] / 2);
    EXPECT_LT(std::abs(offset[4]), 0.005);
}
