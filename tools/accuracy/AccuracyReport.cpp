#include "AccuracyReport.h"

#include "UObjRt.h"

#include <algorithm>
#include <cmath>

namespace {
bool NextToTrusted(const std::array<bool, kRtCount>& Trusted, int n) {
    for (int di = -1; di <= 1; ++di)
        for (int dj = -1; dj <= 1; ++dj) {
            const int i = RtRpmIndex(n) + di, j = RtDrosIndex(n) + dj;
            if ((di || dj) && i >= 0 && j >= 0 && i < kGridSize && j < kGridSize &&
                Trusted[static_cast<size_t>(RtNumOf(i, j))])
                return true;
        }
    return false;
}

// The standard error as it would be if every kept sample were an independent measurement.
double SeAsIndependent(const TObjRt& rt, TPrepareTable Table) {
    const TRtSpread& s = rt.Spread;
    if (s.Count < 2) return 0;
    const double root = std::sqrt(static_cast<double>(s.Count));
    return Table == TPrepareTable::Bcn ? s.SdBcn() / root
                                       : std::abs(rt.GetPcnProg()) * s.SdKoef() / root;
}

TTableAccuracy MeasureTable(const TObjRtList& Points, int32_t MinHit, TPrepareTable Table,
                            const std::array<double, kRtCount>& Truth) {
    TTableAccuracy a;
    const TPrepareInput input = PrepareInputOf(Points, Table, MinHit);
    const TPreparedTable plain = PrepareTable(input, TPrepareOptions{});
    a.Prepared = PrepareTable(input, ExportPrepareDefaults());
    std::array<bool, kRtCount> trusted{};
    for (int n = 0; n < kRtCount; ++n) {
        const TPrepareInputPoint& p = input.Points[static_cast<size_t>(n)];
        trusted[static_cast<size_t>(n)] = RtTrusted(p.Hits, p.Tier);
    }
    for (int n = 0; n < kRtCount; ++n) {
        const size_t sn = static_cast<size_t>(n);
        const TPrepareInputPoint& p = input.Points[sn];
        const double truth = Truth[sn];
        const bool in[kPointSetCount] = {trusted[sn], !trusted[sn] && NextToTrusted(trusted, n),
                                         true};
        for (int s = 0; s < kPointSetCount; ++s) {
            if (!in[s]) continue;
            a.FirmwareIn[s].Add(n, p.Firmware, truth);
            a.PlainIn[s].Add(n, plain.Points[sn].Value, truth);
            a.PreparedIn[s].Add(n, a.Prepared.Points[sn].Value, truth);
        }
        if (!trusted[sn]) continue;
        a.Firmware.Add(n, p.Firmware, truth);
        a.Learned.Add(n, p.Learned, truth);
        a.WithinTwoSe += std::abs(p.Learned - truth) <= 2 * p.SeLearned;
        if (truth != 0) a.SumRelSe += p.SeLearned / std::abs(truth) * 100;
        const TObjRt& rt = Points.GetByNum(static_cast<uint8_t>(n));
        a.WithinTwoSeIndependent += std::abs(p.Learned - truth) <= 2 * SeAsIndependent(rt, Table);
        const double excess = std::abs(a.Prepared.Points[sn].Value - truth) -
                              std::abs(plain.Points[sn].Value - truth) - p.SeLearned;
        if (excess > 0) ++a.WorseThanSe;
        a.WorstExcess = std::max(a.WorstExcess, excess);
    }
    return a;
}
} // namespace

const char* PointSetName(int Set) {
    switch (Set) {
    case kSetTrusted:
        return "trusted points";
    case kSetNearTrusted:
        return "untrusted next to a trusted point";
    default:
        return "all 256 points";
    }
}

TPrepareOptions ExportPrepareDefaults() {
    TPrepareOptions o;
    o.TrustedOnly = o.Fill = o.Smooth = o.Limit = true;
    return o;
}

TAccuracy MeasureAccuracy(const TObjRtList& Points, int32_t MinHit, const TTablePair& Truth) {
    TAccuracy a;
    for (const TObjRt& rt : Points.Items) {
        a.Learned += rt.GetHitCount() > 0;
        a.Trusted += RtTrusted(rt.GetHitCount(), rt.GetTier(MinHit));
    }
    a.Pcn = MeasureTable(Points, MinHit, TPrepareTable::Pcn, Truth.Pcn);
    a.Bcn = MeasureTable(Points, MinHit, TPrepareTable::Bcn, Truth.Bcn);
    return a;
}
