#include "UTablePrepare.h"

#include "UObjRt.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>

namespace {
constexpr double kBcnMax = 680;
constexpr float kPcnMax = 1.99209f;

// A factor's weight in the smoothing by its trust: the trusted points anchor the result, the
// others follow them.
constexpr double kTrustWeightSure = 1.0;
constexpr double kTrustWeightSpread = 0.5;
constexpr double kTrustWeightOther = 0.25;

struct TWork {
    bool HasFactor = false; // the point carries a correction (its own or a filled one)
    bool Trusted = false;
    bool Own = false; // learned, kept by the step "trusted only"
    double Factor = 1;
    double SeFactor = 0;
    double Weight = 0; // in the smoothing
};

int Chebyshev(int a, int b) {
    return std::max(std::abs(RtRpmIndex(a) - RtRpmIndex(b)),
                    std::abs(RtDrosIndex(a) - RtDrosIndex(b)));
}

double SquaredDistance(int a, int b) {
    const int di = RtRpmIndex(a) - RtRpmIndex(b);
    const int dj = RtDrosIndex(a) - RtDrosIndex(b);
    return di * di + dj * dj;
}

// A Single within [Low, High] (Low <= High, both within a Single's range) nearest to V.
float SingleWithin(double V, double Low, double High) {
    float f = static_cast<float>(std::clamp(V, Low, High));
    if (f > High) f = std::nextafter(f, -std::numeric_limits<float>::infinity());
    if (f < Low) f = std::nextafter(f, std::numeric_limits<float>::infinity());
    return f;
}

double TableValue(TPrepareTable Table, double V) {
    if (Table == TPrepareTable::Bcn) return std::clamp(std::nearbyint(V), 0.0, kBcnMax);
    return SingleWithin(V, 0, kPcnMax);
}

void Fill(const TPrepareInput& In, int Radius, std::array<TWork, kRtCount>& W,
          std::array<TPreparedPoint, kRtCount>& Out) {
    std::array<double, kRtCount> filled{};
    for (int n = 0; n < kRtCount; ++n) {
        const size_t sn = static_cast<size_t>(n);
        if (W[sn].HasFactor || In.Points[sn].Firmware <= 0) continue;
        double sum = 0, weights = 0;
        int sources = 0;
        for (int m = 0; m < kRtCount; ++m) {
            const TWork& s = W[static_cast<size_t>(m)];
            const int d = Chebyshev(n, m);
            if (!s.Trusted || d < 1 || d > Radius) continue;
            // More hits weigh more, farther points less; the taper reaches no correction at
            // the first cell outside the radius, so the filled area meets the firmware
            // without a step.
            const double w = In.Points[static_cast<size_t>(m)].Hits / SquaredDistance(n, m);
            const double taper = 1.0 - static_cast<double>(d) / (Radius + 1);
            sum += w * taper * (s.Factor - 1);
            weights += w;
            ++sources;
        }
        if (weights <= 0) continue;
        filled[sn] = 1 + sum / weights;
        Out[sn].Kind = TPreparedKind::Filled;
        Out[sn].FillSources = sources;
    }
    for (int n = 0; n < kRtCount; ++n) {
        const size_t sn = static_cast<size_t>(n);
        if (Out[sn].Kind != TPreparedKind::Filled) continue;
        W[sn].HasFactor = true;
        W[sn].Factor = filled[sn];
        W[sn].Weight = kTrustWeightOther;
    }
}

// A 3 x 3 binomial kernel over the points that carry a correction, each weighted by its trust.
// Only where a trusted point takes part: without one there is nothing to smooth towards.
void Smooth(std::array<TWork, kRtCount>& W) {
    std::array<double, kRtCount> smoothed{};
    for (int n = 0; n < kRtCount; ++n) {
        const size_t sn = static_cast<size_t>(n);
        smoothed[sn] = W[sn].Factor;
        if (!W[sn].HasFactor) continue;
        double sum = 0, weights = 0;
        bool anchored = false;
        for (int di = -1; di <= 1; ++di)
            for (int dj = -1; dj <= 1; ++dj) {
                const int i = RtRpmIndex(n) + di, j = RtDrosIndex(n) + dj;
                if (i < 0 || j < 0 || i >= kGridSize || j >= kGridSize) continue;
                const TWork& m = W[static_cast<size_t>(RtNumOf(i, j))];
                if (!m.HasFactor) continue;
                const double w = (2 - std::abs(di)) * (2 - std::abs(dj)) * m.Weight;
                sum += w * m.Factor;
                weights += w;
                anchored = anchored || m.Trusted;
            }
        if (!anchored || weights <= 0) continue;
        double f = sum / weights;
        if (W[sn].Trusted)
            f = std::clamp(f, W[sn].Factor - W[sn].SeFactor, W[sn].Factor + W[sn].SeFactor);
        smoothed[sn] = f;
    }
    for (size_t n = 0; n < W.size(); ++n)
        W[n].Factor = smoothed[n];
}

// The value of a point from its factor. A trusted point stays within its standard error of
// its learned value, rounding included.
double ValueOf(const TPrepareInput& In, const TWork& W, const TPrepareInputPoint& P) {
    const double v = P.Firmware * W.Factor;
    if (!W.Trusted) return TableValue(In.Table, v);
    const double low = std::max(P.Learned - P.SeLearned, 0.0);
    const double high = P.Learned + P.SeLearned;
    if (In.Table == TPrepareTable::Bcn)
        return std::clamp(std::clamp(std::nearbyint(v), std::ceil(low), std::floor(high)), 0.0,
                          kBcnMax);
    return SingleWithin(v, std::min(low, static_cast<double>(kPcnMax)),
                        std::min(high, static_cast<double>(kPcnMax)));
}

double Limited(TPrepareTable Table, double V, double Firmware, int32_t Percent) {
    if (Table == TPrepareTable::Bcn) {
        // Whole numbers that differ from the firmware by at most Percent.
        const auto f = static_cast<int64_t>(Firmware);
        const int64_t low = (f * (100 - Percent) + 99) / 100;
        const int64_t high = f * (100 + Percent) / 100;
        return std::clamp(V, static_cast<double>(low),
                          std::min(static_cast<double>(high), kBcnMax));
    }
    const double low = Firmware * (100 - Percent) / 100.0;
    const double high = std::min(Firmware * (100 + Percent) / 100.0, static_cast<double>(kPcnMax));
    if (low > high) return SingleWithin(V, 0, kPcnMax);
    return SingleWithin(V, low, high);
}
} // namespace

bool CheckPrepareOptions(const TPrepareOptions& Options, QString* Error) {
    QString error;
    if (Options.FillRadius < kFillRadiusMin || Options.FillRadius > kFillRadiusMax)
        error = QStringLiteral("Радиус заполнения должен быть от %1 до %2")
                    .arg(kFillRadiusMin)
                    .arg(kFillRadiusMax);
    else if (Options.LimitPercent < kLimitPercentMin || Options.LimitPercent > kLimitPercentMax)
        error = QStringLiteral("Ограничение изменения должно быть от %1 до %2 %")
                    .arg(kLimitPercentMin)
                    .arg(kLimitPercentMax);
    if (Error) *Error = error;
    return error.isEmpty();
}

TPrepareInput PrepareInputOf(const TObjRtList& Points, TPrepareTable Table, int32_t MinHit,
                             const TRtLocks& Locks) {
    TPrepareInput in;
    in.Table = Table;
    for (int n = 0; n < kRtCount; ++n) {
        const TObjRt& rt = Points.GetByNum(static_cast<uint8_t>(n));
        TPrepareInputPoint& p = in.Points[static_cast<size_t>(n)];
        p.Locked = Locks[static_cast<size_t>(n)];
        p.Hits = rt.GetHitCount();
        if (Table == TPrepareTable::Bcn) {
            p.Tier = rt.GetTier(MinHit);
            p.Firmware = rt.GetBcnProg();
            p.Learned = rt.GetBcnLog();
            p.SeLearned = rt.SeBcn();
        } else {
            p.Tier = rt.GetPcnTier(MinHit);
            p.Firmware = rt.GetPcnProg();
            p.Learned = rt.GetPcnLog();
            // The learned PCN is the firmware's times the mean coefficient.
            p.SeLearned = std::abs(p.Firmware) * rt.SeKoef();
        }
    }
    return in;
}

TPreparedTable PrepareTable(const TPrepareInput& In, const TPrepareOptions& O) {
    TPreparedTable t;
    t.Table = In.Table;
    t.Options = O;
    std::array<TWork, kRtCount> w{};
    for (int n = 0; n < kRtCount; ++n) {
        const size_t sn = static_cast<size_t>(n);
        const TPrepareInputPoint& p = In.Points[sn];
        TPreparedPoint& r = t.Points[sn];
        r.Firmware = p.Firmware;
        // The plain export: the learned value of every point, whatever its samples.
        r.Value = p.Learned;
        r.Kind = p.Hits > 0 ? TPreparedKind::Learned : TPreparedKind::Firmware;
        if (!O.AnyOn()) continue;

        TWork& k = w[sn];
        k.Trusted = RtTrusted(p.Hits, p.Tier) && p.Firmware > 0;
        k.Own = p.Firmware > 0 && p.Hits > 0 && (k.Trusted || !O.TrustedOnly);
        if (!k.Own) {
            // Without a firmware value there is no factor: the point keeps the firmware's.
            r.Value = TableValue(In.Table, p.Firmware);
            r.Kind = TPreparedKind::Firmware;
            k.Trusted = false;
            continue;
        }
        k.HasFactor = true;
        k.Factor = p.Learned / p.Firmware;
        k.SeFactor = p.SeLearned / p.Firmware;
        k.Weight = p.Tier == TRtTier::Sure     ? kTrustWeightSure
                   : p.Tier == TRtTier::Spread ? kTrustWeightSpread
                                               : kTrustWeightOther;
    }
    if (O.AnyOn()) {
        if (O.Fill) Fill(In, O.FillRadius, w, t.Points);
        std::array<double, kRtCount> before{};
        for (size_t n = 0; n < w.size(); ++n)
            before[n] = w[n].Factor;
        if (O.Smooth) Smooth(w);
        for (size_t n = 0; n < w.size(); ++n) {
            TPreparedPoint& r = t.Points[n];
            if (!w[n].HasFactor) continue;
            const bool moved = w[n].Factor != before[n];
            // An unmoved learned point keeps its learned value exactly.
            r.Value = r.Kind == TPreparedKind::Learned && !moved ? In.Points[n].Learned
                                                                 : ValueOf(In, w[n], In.Points[n]);
            if (r.Kind == TPreparedKind::Learned && r.Value != In.Points[n].Learned)
                r.Kind = TPreparedKind::Smoothed;
        }
    }
    for (size_t n = 0; n < t.Points.size(); ++n) {
        TPreparedPoint& r = t.Points[n];
        if (In.Points[n].Locked) {
            // Neither filled, smoothed nor limited: the user trusts it as it is.
            r.Value = r.Unlimited = In.Points[n].Learned;
            r.Kind = In.Points[n].Hits > 0 ? TPreparedKind::Learned : TPreparedKind::Firmware;
            r.FillSources = 0;
            ++t.Counts[static_cast<size_t>(r.Kind)];
            continue;
        }
        r.Unlimited = r.Value;
        if (O.Limit && r.Firmware > 0) {
            const double v = Limited(t.Table, r.Value, r.Firmware, O.LimitPercent);
            if (v != r.Value) {
                r.Value = v;
                r.Kind = TPreparedKind::Limited;
            }
        }
        ++t.Counts[static_cast<size_t>(r.Kind)];
    }
    return t;
}
