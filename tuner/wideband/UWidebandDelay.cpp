#include "UWidebandDelay.h"

#include <algorithm>
#include <cmath>

namespace {
constexpr int kMaxDelayMs = 1000;
constexpr int kStepMs = 5;
// Lags are scored a little beyond the range, so a delay at its ends has both flanks of its peak.
constexpr int kMarginMs = 250;
// A narrowband sensor reads rich above this voltage.
constexpr double kRichVolts = 0.45;
// Samples further apart than this are no switch and no neighbour: the link paused.
constexpr int64_t kMaxSampleGapMs = 400;
constexpr int kMinSwitches = 20;
constexpr int kMinPairs = 200;

double LagOf(size_t Index) {
    return static_cast<double>(Index) * kStepMs - kMarginMs;
}

bool RichOf(const TNarrowbandSample& s) {
    return s.Voltage >= 0 ? s.Voltage > kRichVolts : s.Rich;
}

struct TScore {
    int Agree = 0;
    int Pairs = 0;
    double Share() const { return Pairs > 0 ? static_cast<double>(Agree) / Pairs : 0; }
};

// Every valid wideband reading against the narrowband sample nearest to its time less the
// delay: the narrowband's side there is known to within half a sample interval either way, so
// the switches' own timing errors cancel.
TScore ScoreAt(const std::vector<TNarrowbandSample>& nb, const std::vector<TWidebandReading>& wb,
               int64_t delay) {
    TScore score;
    size_t k = 0;
    for (const TWidebandReading& r : wb) {
        if (!r.IsValid()) continue;
        const int64_t at = r.TimeMs - delay;
        while (k + 1 < nb.size() && nb[k + 1].TimeMs <= at)
            ++k;
        size_t nearest = k;
        if (k + 1 < nb.size() && std::llabs(nb[k + 1].TimeMs - at) < std::llabs(nb[k].TimeMs - at))
            nearest = k + 1;
        const TNarrowbandSample& s = nb[nearest];
        if (!s.ClosedLoop || std::llabs(s.TimeMs - at) > kMaxSampleGapMs / 2) continue;
        ++score.Pairs;
        if (RichOf(s) == (r.Lambda < 1.0)) ++score.Agree;
    }
    return score;
}
} // namespace

TWidebandDelayEstimate EstimateWidebandDelay(const std::vector<TNarrowbandSample>& Narrowband,
                                             const std::vector<TWidebandReading>& Wideband) {
    TWidebandDelayEstimate e;
    for (size_t i = 1; i < Narrowband.size(); ++i) {
        const TNarrowbandSample& a = Narrowband[i - 1];
        const TNarrowbandSample& b = Narrowband[i];
        if (a.ClosedLoop && b.ClosedLoop && b.TimeMs - a.TimeMs <= kMaxSampleGapMs &&
            RichOf(a) != RichOf(b))
            ++e.Switches;
    }
    if (e.Switches < kMinSwitches || Wideband.empty()) return e;

    std::vector<double> shares;
    std::vector<TScore> scores;
    for (int d = -kMarginMs; d <= kMaxDelayMs + kMarginMs; d += kStepMs) {
        scores.push_back(ScoreAt(Narrowband, Wideband, d));
        shares.push_back(scores.back().Share());
    }
    const auto best = std::max_element(shares.begin(), shares.end());
    const double top = *best;
    const double bottom = *std::min_element(shares.begin(), shares.end());
    // The agreement falls off on both sides of the true delay alike; its top is flattened by the
    // samples' spacing and the wideband's noise, so the delay is the centre of the top fifth.
    const double floor = top - 0.2 * (top - bottom);
    double weight = 0, sum = 0;
    const auto peak = static_cast<size_t>(best - shares.begin());
    for (size_t i = peak; i < shares.size() && shares[i] >= floor; ++i) {
        weight += shares[i] - floor;
        sum += (shares[i] - floor) * LagOf(i);
    }
    for (size_t i = peak; i-- > 0 && shares[i] >= floor;) {
        weight += shares[i] - floor;
        sum += (shares[i] - floor) * LagOf(i);
    }
    e.Pairs = scores[peak].Pairs;
    if (e.Pairs < kMinPairs) return e;
    e.NotEnoughData = false;
    e.DelayMs = static_cast<int32_t>(
        std::clamp(std::lround(weight > 0 ? sum / weight : LagOf(peak)), 0L, long{kMaxDelayMs}));
    e.Quality = std::clamp(2 * top - 1, 0.0, 1.0);
    return e;
}
